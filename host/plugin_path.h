#pragma once
// The path a host hands the plug-in's Import. The plug-in narrows the path to code page 1251,
// so a path with a character outside it (é, ü, 数) cannot reach it as it is. Natively the host
// opens such a file itself and hands the plug-in /proc/self/fd/N, a name of the open file that
// narrows to itself; the host keeps the user's path for its messages. On Windows the path goes
// as it is, and the plug-in refuses it (ImportFailureClass::kPathOutsideCodePage).

#include <filesystem>
#include <string>
#include <string_view>

namespace Host {

// Whether every character of the path has a byte in code page 1251.
bool FitsCodePage1251(std::wstring_view path);

class PluginPath {
 public:
  // wide is the path as the plug-in would take it, file the same path for the system. Throws
  // std::system_error "cannot open the data file" when the path needs the file opened and it
  // cannot be: the failure the plug-in itself reports for a file it cannot open.
  PluginPath(std::wstring_view wide, const std::filesystem::path& file);
  ~PluginPath();
  PluginPath(const PluginPath&) = delete;
  PluginPath& operator=(const PluginPath&) = delete;

  // Zero-terminated, for Import; valid while this object lives.
  const wchar_t* c_str() const { return wide_.c_str(); }
  // Whether the plug-in gets a name of the open file in place of the path.
  bool through_open_file() const { return descriptor_ >= 0; }

 private:
  std::wstring wide_;
  int descriptor_ = -1;
};

}  // namespace Host
