#include "host/first_lines.h"

#include <cstdio>
#include <system_error>

#include "host/open_file.h"

namespace Host {

namespace {

// Reading a line stops here; the format check looks at the first characters only.
constexpr std::size_t kLongestLineKept = 4096;

}  // namespace

std::optional<FirstLines> ReadFirstLines(const std::filesystem::path& path) {
  std::error_code error;
  // A folder opens as a stream on some systems and would read as an empty file.
  if (std::filesystem::is_directory(path, error)) return std::nullopt;
  std::FILE* file = OpenForReading(path);
  if (file == nullptr) return std::nullopt;
  FirstLines lines;
  std::string* line = &lines.first;
  bool pending_cr = false;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    if (c == '\0' || c == 0x1A) break;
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

}  // namespace Host
