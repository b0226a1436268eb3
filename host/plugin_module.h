#pragma once
// The plug-in module and its object as every host of ours holds them: the module loaded by its
// full path at run time, the factory CreatePluginOblen found by name, and each object's
// reference given back before the module goes, since Release runs the module's own code.

#include <filesystem>
#include <stdexcept>

#include "abi/interfaces.h"

namespace Host {

// The module cannot be loaded, lacks the factory, or its factory failed (on Windows, the
// plug-in's core cannot be loaded beside it).
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pellim.so natively, Pellim.dll on Windows.
extern const std::filesystem::path::value_type kModuleFileName[];

// The folder of the running program, where the build tree keeps the module beside it.
std::filesystem::path ProgramFolder();
// The module in that folder.
std::filesystem::path ModuleBesideProgram();

// One reference to a plug-in object, given back at the end of the scope.
class PluginObject {
 public:
  // Adopts the reference the factory handed out.
  explicit PluginObject(Plugin::IOblenBasedMIP* adopted) : object_(adopted) {}
  ~PluginObject() {
    if (object_ != nullptr) object_->Release();
  }
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  Plugin::IOblenBasedMIP& operator*() const { return *object_; }
  Plugin::IOblenBasedMIP* operator->() const { return object_; }
  Plugin::IOblenBasedMIP* get() const { return object_; }

 private:
  Plugin::IOblenBasedMIP* object_;
};

// The loaded module. Objects made from it must be released before it is destroyed.
class PluginModule {
 public:
  // Loads the module by its absolute path, so the system's search order plays no part; on
  // Windows the DLLs it needs are looked for beside it. Throws ModuleError.
  explicit PluginModule(const std::filesystem::path& path);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // A new object with one reference for the caller. Throws ModuleError when the factory fails,
  // with the module's text.
  Plugin::IOblenBasedMIP* NewObject() const;
  // The file loaded, absolute.
  const std::filesystem::path& path() const { return path_; }

 private:
  using Factory = Plugin::IOblenBasedMIP* (*)();

  std::filesystem::path path_;
  void* handle_ = nullptr;
  Factory factory_ = nullptr;
};

// A module with one object of it, what a host that imports needs. When the factory fails the
// module is unloaded before the ModuleError leaves the constructor.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::filesystem::path& path)
      : module_(path), object_(module_.NewObject()) {}

  // The object is safe to share: imports on several threads at once take nothing of each
  // other's.
  Plugin::IOblenBasedMIP& plugin() const { return *object_; }
  const std::filesystem::path& path() const { return module_.path(); }

 private:
  // Declared in this order so that the object is released before the module is unloaded.
  PluginModule module_;
  PluginObject object_;
};

// A path as UTF-8 for messages and output.
std::string DisplayPath(const std::filesystem::path& path);

}  // namespace Host
