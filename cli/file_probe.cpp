#include "cli/file_probe.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace pellim_cli {

namespace {

std::FILE* OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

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

// Reading a line stops here; the format check looks at the first characters only.
constexpr std::size_t kLongestLineKept = 4096;

}  // namespace

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::optional<std::string> WhyUnreadable(const std::filesystem::path& path) {
  if (IsFolder(path)) return "is a folder, not a file";
  errno = 0;
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return ErrnoText(errno != 0 ? errno : EIO);
  std::fclose(file);
  return std::nullopt;
}

std::optional<FirstLines> ReadFirstLines(const std::filesystem::path& path) {
  if (IsFolder(path)) return std::nullopt;
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return std::nullopt;
  FirstLines lines;
  std::string* line = &lines.first;
  bool pending_cr = false;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\0' || c == 0x1A) break;
    lines.empty = false;
    if (pending_cr) {
      pending_cr = false;
      if (c != '\n' && line->size() < kLongestLineKept) *line += '\r';
    }
    if (c == '\r') {
      pending_cr = true;
      continue;
    }
    if (c == '\n') {
      if (line == &lines.second) break;
      line = &lines.second;
      continue;
    }
    if (line->size() < kLongestLineKept) *line += static_cast<char>(c);
  }
  if (pending_cr && line->size() < kLongestLineKept) *line += '\r';
  std::fclose(file);
  return lines;
}

}  // namespace pellim_cli
