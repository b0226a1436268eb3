#include "cli/table_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cli/field_texts.h"
#include "import/record_layout.h"

namespace pellim_cli {

namespace {

constexpr std::size_t kNameBound = RecordLayout::kName.length;
constexpr std::size_t kNumberBound = 12;
constexpr std::array<char, 16> kBlanks = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                          ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

std::size_t Digits(std::int64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// Numbers line up on the right, text on the left; the header follows its column.
constexpr bool RightAligned(std::size_t field) { return field == 1 || field >= 4; }

class TableWriter final : public RecordWriter {
 public:
  explicit TableWriter(NameEncoding encoding) : encoding_(encoding) {}

  void Begin(OutputText&) override {}

  void BeginFile(std::string_view file, std::int64_t text_size, OutputText&) override {
    file_ = file;
    file_width_ = DisplayWidth(file_, encoding_);
    text_size_ = text_size;
    look_ahead_.clear();
    widths_fixed_ = false;
  }

  void Write(const Record& record, OutputText& out) override {
    if (widths_fixed_) {
      fields_.Fill(file_, record);
      WriteRow(out);
      return;
    }
    look_ahead_.push_back(record);
    if (look_ahead_.size() > kTableLookAhead) WriteLookAhead(true, out);
  }

  void EndFile(bool show_if_empty, OutputText& out) override {
    if (widths_fixed_ || (look_ahead_.empty() && !show_if_empty)) return;
    WriteLookAhead(false, out);
  }

 private:
  // Sizes the columns, then writes the header and the records held so far.
  void WriteLookAhead(bool more_follow, OutputText& out) {
    for (std::size_t i = 0; i < widths_.size(); ++i) widths_[i] = kFieldNames[i].size();
    widths_[0] = std::max(widths_[0], file_width_);
    for (const Record& record : look_ahead_) {
      fields_.Fill(file_, record);
      for (std::size_t i = 1; i < widths_.size(); ++i) {
        widths_[i] = std::max(widths_[i], DisplayWidth(fields_[i], encoding_));
      }
    }
    if (more_follow) {
      widths_[1] = std::max(widths_[1], Digits(text_size_));
      widths_[3] = std::max(widths_[3], kNameBound);
      for (std::size_t i = 4; i < 7; ++i) widths_[i] = std::max(widths_[i], kNumberBound);
    }
    widths_fixed_ = true;

    // One table per file, each aligned on its own, a blank line between them.
    if (tables_written_++ > 0) out.Put('\n');
    std::array<std::string_view, 8> header;
    std::copy(kFieldNames.begin(), kFieldNames.end(), header.begin());
    AppendRow(header, header[0].size(), out);
    for (const Record& record : look_ahead_) {
      fields_.Fill(file_, record);
      WriteRow(out);
    }
    look_ahead_.clear();
  }

  void WriteRow(OutputText& out) {
    std::array<std::string_view, 8> row;
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = fields_[i];
    AppendRow(row, file_width_, out);
  }

  // first_width: the display width of row[0], known for the file before its rows.
  void AppendRow(const std::array<std::string_view, 8>& row, std::size_t first_width,
                 OutputText& out) const {
    // Blanks may write a few bytes beyond their count, over what the row writes next.
    std::size_t room = 1 + kBlanks.size();
    for (std::size_t i = 0; i < row.size(); ++i) room += 2 + row[i].size() + widths_[i];
    char* const start = out.Room(room);
    char* p = start;
    // Only blanks follow the end of the last field that has any text.
    char* text_end = start;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Only the file and the name can hold characters of more than one byte.
      const std::size_t width = i == 0   ? first_width
                                : i == 3 ? DisplayWidth(row[i], encoding_)
                                         : row[i].size();
      // A field wider than its column is written whole and pushes the rest of its row right.
      const std::size_t pad = widths_[i] - std::min(width, widths_[i]);
      if (i > 0) p = Blanks(p, 2);
      if (RightAligned(i)) p = Blanks(p, pad);
      p = OutputText::Copy(p, row[i]);
      if (!row[i].empty()) text_end = p;
      if (!RightAligned(i)) p = Blanks(p, pad);
    }
    // The row ends without blanks; the text may end with some of its own.
    p = text_end;
    while (p > start && p[-1] == ' ') --p;
    *p++ = '\n';
    out.Commit(p);
  }

  // A column's padding, at most a few blanks, in one store where it fits one.
  static char* Blanks(char* p, std::size_t count) {
    if (count <= kBlanks.size()) {
      std::memcpy(p, kBlanks.data(), kBlanks.size());
    } else {
      std::memset(p, ' ', count);
    }
    return p + count;
  }

  NameEncoding encoding_;
  int tables_written_ = 0;
  std::string file_;
  std::size_t file_width_ = 0;
  std::int64_t text_size_ = 0;
  std::vector<Record> look_ahead_;
  bool widths_fixed_ = false;
  std::array<std::size_t, 8> widths_{};
  FieldTexts fields_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeTableWriter(NameEncoding encoding) {
  return std::make_unique<TableWriter>(encoding);
}

}  // namespace pellim_cli
