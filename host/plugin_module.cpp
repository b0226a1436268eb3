/*
 * Loads the plug-in module, finds its factory and turns each failure on the way into a ModuleError
 * with readable text. The Windows and the dlopen branches supply the same helpers, LastErrorText
 * and Unload, so the code after them can share its error handling. A PluginModule holds a handle
 * and a factory that are not null, or its constructor throws; NewObject then calls that factory
 * for each object. Paths in the messages go through DisplayPath, and on Windows system messages go
 * through Utf8 too.
 */
#include "host/plugin_module.h"

#include <exception>
#include <string>
#include <system_error>

#include "abi/call_plugin.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Host {

namespace {

#ifdef _WIN32

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  // The first call only measures; with an explicit input size no terminating zero is counted, so
  // the second call fills the string exactly.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (length <= 0) return "(a path that cannot be shown)";
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

std::string LastErrorText() {
  // Read before anything else here, since later system calls may replace the error code.
  const DWORD error = GetLastError();
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length != 0 ? std::wstring(buffer, length) : std::wstring();
  // FormatMessageW allocated this buffer itself; when it failed the pointer is still null, which
  // LocalFree accepts.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  std::string narrow = Utf8(text);
  // An error code without a message, say 12345, becomes "system error 12345".
  if (narrow.empty()) narrow = "system error " + std::to_string(error);
  return narrow;
}

void Unload(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

std::string LastErrorText() {
  // dlerror hands its message out once and then clears it, so a second call for the same failure
  // would find none.
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

void Unload(void* handle) { dlclose(handle); }

#endif

// Rethrows the exception in flight to sort it by type, so it may be called only while a catch
// block is handling one; elsewhere the bare throw would end the program.
std::string FactoryFailureText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an exception that is no std::exception";
  }
}

}  // namespace

#ifdef _WIN32
const wchar_t kModuleFileName[] = L"Pellim.dll";
#else
const char kModuleFileName[] = "Pellim.so";
#endif

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) throw ModuleError("cannot find the program's own folder: " + LastErrorText());
    // A length equal to the buffer size means the path was cut; a shorter one excludes the
    // terminating zero. From 260 characters the buffer grows to 520, then 1040.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::filesystem::path(buffer).parent_path();
#else
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw ModuleError("cannot find the program's own folder: " + error.message());
  return program.parent_path();
#endif
}

std::filesystem::path ModuleBesideProgram() { return ProgramFolder() / kModuleFileName; }

PluginModule::PluginModule(const std::filesystem::path& path)
    : path_(std::filesystem::absolute(path)) {
#ifdef _WIN32
  // A full path with the altered search order: the runtime DLLs the module needs are found
  // beside it, which need not be the program's folder.
  HMODULE module = LoadLibraryExW(path_.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    throw ModuleError("cannot load the plug-in " + DisplayPath(path) + ": " + LastErrorText());
  }
  handle_ = module;
  factory_ = reinterpret_cast<Factory>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreatePluginOblen")));
#else
  // Local binding, as a host that loads several plug-ins must: their symbols stay apart.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw ModuleError("cannot load the plug-in " + DisplayPath(path) + ": " + LastErrorText());
  }
  factory_ = reinterpret_cast<Factory>(dlsym(handle_, "CreatePluginOblen"));
#endif
  // The destructor does not run for a constructor that throws, so the handle is released here.
  if (factory_ == nullptr) {
    Unload(handle_);
    throw ModuleError("the module " + DisplayPath(path) +
                      " has no CreatePluginOblen: it is not this plug-in");
  }
}

PluginModule::~PluginModule() { Unload(handle_); }

Plugin::IOblenBasedMIP* PluginModule::NewObject() const {
  Plugin::IOblenBasedMIP* object = nullptr;
  try {
    object = Plugin::CallPlugin([&] { return factory_(); });
  } catch (...) {
    throw ModuleError("the plug-in " + DisplayPath(path_) +
                      " cannot make its object: " + FactoryFailureText());
  }
  if (object == nullptr) {
    throw ModuleError("the plug-in " + DisplayPath(path_) + " made no object");
  }
  return object;
}

std::string DisplayPath(const std::filesystem::path& path) {
#ifdef _WIN32
  return Utf8(path.native());
#else
  return path.native();
#endif
}

}  // namespace Host
