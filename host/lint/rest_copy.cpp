/*
 * Writes the lines after a given one to a randomly named temporary file, blanking the short
 * records, and removes that file on destruction. The constructor does all the work and leaves any
 * failure in the problem text, which is to be checked before the path is used.
 */
#include "host/lint/rest_copy.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#include "host/lint/data_file_lines.h"

namespace pellim_lint {

namespace {

// Tests the full length, as the text may be only the line's start. A G line of 17 characters is
// short, one of 18 is not.
bool IsShortRecord(std::string_view text, std::int64_t length) {
  if (text.empty()) return false;
  if (text[0] == 'M') return length < 7;
  if (text[0] == 'G' || text[0] == 'I' || text[0] == 'K') return length < 18;
  return false;
}

}  // namespace

RestCopy::RestCopy(const std::filesystem::path& source, std::int64_t after) {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("pellim-lint-" + std::to_string(random()) + std::to_string(random()) + ".M");
#ifdef _WIN32
  std::FILE* out = _wfopen(path_.c_str(), L"wb");
#else
  std::FILE* out = std::fopen(path_.c_str(), "wb");
#endif
  if (out == nullptr) {
    problem_ = "cannot write a copy of the file's rest to the temporary folder: " +
               std::string(std::strerror(errno));
    return;
  }
  DataFileLines lines(source);
  while (lines.number() < after && lines.Next()) {
  }
  while (lines.Next()) {
    if (!IsShortRecord(lines.text(), lines.length())) {
      std::fwrite(lines.text().data(), 1, lines.text().size(), out);
    }
    // Blanked lines get their line end too, so line n of the copy stays line `after` + n of the
    // source, as the second pass numbers it.
    std::fputc('\n', out);
  }
  // fclose comes first in the test, so the file is closed even when reading failed.
  if (std::fclose(out) != 0 || lines.read_failed()) {
    problem_ = "cannot write a copy of the file's rest to the temporary folder";
  }
}

RestCopy::~RestCopy() {
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace pellim_lint
