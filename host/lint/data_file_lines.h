#pragma once
// Our own reading of a data file, line by line, as a host's text-mode read delivers it: CR LF
// arrives as LF, a CR alone stays in its line, and a zero byte or a Ctrl-Z ends the text. It
// reads the file in blocks, so memory stays the same whatever the file's size, and it keeps
// what the rules need to see beside each line: where a CR stands alone, and where and how the
// text ended.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellim_lint {

// Of a line longer than this, only the start is kept: every field and what the rules look at
// after the fields lie in it.
inline constexpr std::size_t kKeptLineLength = 4096;

// A zero byte or a Ctrl-Z that ended the text before the file's end.
struct TextEnd {
  unsigned char byte = 0;
  std::int64_t line = 0;    // the line it stands in
  std::int64_t column = 0;  // its column in that line
  // Lines from it to the file's end that hold more than padding (zero bytes, Ctrl-Z, blanks
  // and line ends): the lines the import does not read.
  std::int64_t lines_lost = 0;
};

class DataFileLines {
 public:
  explicit DataFileLines(const std::filesystem::path& path);
  ~DataFileLines();
  DataFileLines(const DataFileLines&) = delete;
  DataFileLines& operator=(const DataFileLines&) = delete;

  // Whether the file could be opened; errno_value says why not.
  bool open() const { return file_ != nullptr; }
  int errno_value() const { return errno_value_; }
  // A read failed before the end of the file.
  bool read_failed() const { return read_failed_; }

  // Moves to the next line; false when the text has no more.
  bool Next();

  std::int64_t number() const { return number_; }
  // The line without its line feed, its first kKeptLineLength bytes; good until the next
  // call of Next.
  std::string_view text() const { return is_in_place_ ? in_place_ : std::string_view(text_); }
  // Its whole length in bytes.
  std::int64_t length() const { return length_; }
  // The column of the line's first CR without LF that has more of the line after it.
  std::int64_t lone_cr_column() const { return lone_cr_column_; }
  // The file began with a UTF-8 byte-order mark (it stays part of the first line).
  bool began_with_bom() const { return began_with_bom_; }
  // Once Next() has answered false: the byte that ended the text early, unless only padding
  // followed it.
  const std::optional<TextEnd>& early_end() const { return early_end_; }

 private:
  bool Fill();
  // Where the first special byte (LF, CR, zero, Ctrl-Z) from `from` on stands in the block.
  std::size_t OrdinaryUntil(std::size_t from) const;
  void Append(const char* from, std::size_t count);
  void AppendLoneCr();
  void ScanAfterEnd(unsigned char byte);

  std::FILE* file_ = nullptr;
  int errno_value_ = 0;
  bool read_failed_ = false;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool at_start_ = true;
  bool text_ended_ = false;
  bool pending_cr_ = false;

  std::int64_t number_ = 0;
  std::string text_;
  std::string_view in_place_;  // the line, when it lies whole in the block in hand
  bool is_in_place_ = false;
  std::int64_t length_ = 0;
  std::int64_t lone_cr_candidate_ = 0;
  std::int64_t lone_cr_column_ = 0;
  bool began_with_bom_ = false;
  std::optional<TextEnd> early_end_;
};

}  // namespace pellim_lint
