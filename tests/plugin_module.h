/*
 * Loads a shared library in the constructor, looks up one factory function in it and keeps both
 * until destruction. Construction either ends with a factory that can be called or throws, so
 * Create needs no check of its own. The objects it hands out run code from the loaded library, so
 * their last reference must be given back before the PluginModule is destroyed.
 */
#pragma once
// The plug-in module as a host loads it: Pellim.so / Pellim.dll from the test program's own
// folder, opened at run time and reached only through its one export.

#include <filesystem>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "abi/call_plugin.h"
#include "abi/interfaces.h"

class PluginModule {
 public:
  using Factory = Plugin::IOblenBasedMIP* (*)();

  PluginModule() {
#ifdef _WIN32
    const std::filesystem::path file = ProgramFolder() / L"Pellim.dll";
    handle_ = LoadLibraryW(file.c_str());
    if (handle_ == nullptr) throw std::runtime_error("cannot load " + file.string());
    factory_ = reinterpret_cast<Factory>(
        reinterpret_cast<void*>(GetProcAddress(handle_, "CreatePluginOblen")));
#else
    const std::filesystem::path file = ProgramFolder() / "Pellim.so";
    // The path contains a slash, so dlopen opens that very file and does not search the library
    // paths.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
    factory_ = reinterpret_cast<Factory>(dlsym(handle_, "CreatePluginOblen"));
#endif
    if (factory_ == nullptr) {
      // A constructor that throws never gets its destructor run, so the handle has to be closed
      // here.
      Unload();
      throw std::runtime_error("the module exports no CreatePluginOblen");
    }
  }
  ~PluginModule() { Unload(); }
  // A copy would close the same handle a second time.
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // A new plug-in object with one reference for the caller.
  Plugin::IOblenBasedMIP* Create() const {
    return Plugin::CallPlugin([&] { return factory_(); });
  }

  static std::filesystem::path ProgramFolder() {
#ifdef _WIN32
    wchar_t name[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, name, sizeof name / sizeof name[0]);
    // The call returns 0 on failure and the full buffer size when the name was cut off.
    if (length == 0 || length == sizeof name / sizeof name[0]) {
      throw std::runtime_error("cannot find the test program's folder");
    }
    return std::filesystem::path(std::wstring(name, length)).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
  }

 private:
  void Unload() {
#ifdef _WIN32
    if (handle_ != nullptr) FreeLibrary(handle_);
#else
    if (handle_ != nullptr) dlclose(handle_);
#endif
    handle_ = nullptr;
  }

#ifdef _WIN32
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
  Factory factory_ = nullptr;
};
