#pragma once
// A file named on the command line, in the forms its users need: the wide path for the
// plug-in's Import, a filesystem path for our own checks, and UTF-8 text as given for output.

#include <filesystem>
#include <optional>
#include <string>

namespace pellim_cli {

struct PathArgument {
  std::string display;  // as the user wrote it, UTF-8
  std::wstring wide;
  std::filesystem::path path;
};

// Nothing when the argument is not valid UTF-8 (on Windows the command line always converts).
std::optional<PathArgument> PathFromArgument(const std::string& utf8);
PathArgument PathFromFilesystem(const std::filesystem::path& path, std::string display);

}  // namespace pellim_cli
