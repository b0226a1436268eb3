#include "cli/plugin_module.h"

#include "abi/call_plugin.h"
#include "cli/encoding.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <system_error>
#endif

namespace pellim_cli {

namespace {

using Factory = Plugin::IOblenBasedMIP* (*)();

#ifdef _WIN32

constexpr const wchar_t* kModuleName = L"Pellim.dll";

std::string LastErrorText() {
  const DWORD error = GetLastError();
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string narrow = WideToUtf8(text).value_or("");
  if (narrow.empty()) narrow = "system error " + std::to_string(error);
  return narrow;
}

#else

constexpr const char* kModuleName = "Pellim.so";

std::string LastErrorText() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

#endif

}  // namespace

std::filesystem::path PluginModule::DefaultPath() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw ModuleError("cannot find the program's own folder: " + LastErrorText());
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::filesystem::path(buffer).parent_path() / kModuleName;
#else
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw ModuleError("cannot find the program's own folder: " + error.message());
  // Installed, the module lies in the library folder; in the build tree, beside the program.
  const std::filesystem::path installed =
      (program.parent_path() / PELLIM_MODULE_DIR_FROM_PROGRAM / kModuleName).lexically_normal();
  if (std::filesystem::exists(installed, error)) return installed;
  return program.parent_path() / kModuleName;
#endif
}

PluginModule::PluginModule(const std::filesystem::path& path)
    : path_(std::filesystem::absolute(path)) {
#ifdef _WIN32
  // Its runtime DLLs lie beside the module, which need not be the program's folder.
  HMODULE module = LoadLibraryExW(path_.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    throw ModuleError("cannot load the plug-in " + DisplayPath(path) + ": " + LastErrorText());
  }
  handle_ = module;
  auto factory = reinterpret_cast<Factory>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreatePluginOblen")));
#else
  // Local binding, as a host that loads several plug-ins must: their symbols stay apart.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw ModuleError("cannot load the plug-in " + DisplayPath(path) + ": " + LastErrorText());
  }
  auto factory = reinterpret_cast<Factory>(dlsym(handle_, "CreatePluginOblen"));
#endif
  if (factory == nullptr) {
    const std::string message =
        "the module " + DisplayPath(path) + " has no CreatePluginOblen: it is not this plug-in";
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
    throw ModuleError(message);
  }
  plugin_ = Plugin::CallPlugin([&] { return factory(); });
}

PluginModule::~PluginModule() {
  // Release destroys the object with the module's own code, so it must come before unloading.
  plugin_->Release();
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

std::string DisplayPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return WideToUtf8(path.native()).value_or("(a path that cannot be shown)");
#else
  return path.native();
#endif
}

}  // namespace pellim_cli
