#include "cli/file_probe.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "host/open_file.h"

namespace pellim_cli {

namespace {

std::string ErrnoText(int error) {
  switch (error) {
    case ENOENT:
      return "no such file";
    case EACCES:
      return "permission denied";
    case EISDIR:
      return "is a folder, not a file";
    default:
      return std::generic_category().message(error);
  }
}

}  // namespace

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::optional<std::string> WhyUnreadable(const std::filesystem::path& path) {
  if (IsFolder(path)) return "is a folder, not a file";
  errno = 0;
  std::FILE* file = Host::OpenForReading(path);
  if (file == nullptr) return ErrnoText(errno != 0 ? errno : EIO);
  std::fclose(file);
  return std::nullopt;
}

}  // namespace pellim_cli
