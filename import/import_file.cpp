/*
 * Drives an import from a data file or from text in memory into a sink. Constructing a
 * DataFileImport opens the file and finds its text's size, so a failure there comes before any
 * sink call. Run then makes those calls, reading through what the object owns. Text in memory is
 * wrapped in pieces and goes through ImportPieces to the line loop.
 */
#include "import/import_file.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

#include "import/base_name.h"
#include "import/line_loop.h"
#include "import/record_reader.h"
#include "import/text_lines.h"
#include "import/text_mode.h"
#include "text/text_operations.h"

namespace {

// Size and positions reach the sink as 32-bit counts.
constexpr std::uint64_t kLargestText = std::numeric_limits<std::int32_t>::max();

// What the frames below Run hold: views of what DataFileImport owns, and counts.
static_assert(std::is_trivially_destructible_v<TextLines> &&
                  std::is_trivially_destructible_v<TextOfFile> &&
                  std::is_trivially_destructible_v<TextInMemory>,
              "the line loop's state must need no releasing");

}  // namespace

DataFileImport::DataFileImport(const std::wstring& path, std::size_t buffer_size)
    : source_name_(BaseName(WStringToString(path))),
      file_(path),
      buffer_size_(buffer_size == 0 ? 1 : buffer_size) {
  // A pipe cannot be rewound after measuring, so its text is kept whole, cut to the length left by
  // translation.
  if (!file_.SizeKnown()) {
    unsized_ = ReadStream(file_.stream());
    unsized_.Shrink(TranslateTextMode(unsized_.data(), unsized_.size()));
    text_size_ = unsized_.size();
    return;
  }
  // One byte more, for a CR that waits between two reads.
  buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size_ + 1);
  text_size_ = MeasureText(file_.stream(), {buffer_.get(), buffer_size_ + 1}, kLargestText);
  // Measuring has moved the stream on; without this the import would not start at the first byte.
  file_.Rewind();
}

void DataFileImport::Run(IImportSink* sink) { RunInto(*sink); }

void ImportFile(const std::wstring& path, IImportSink* sink, std::size_t buffer_size) {
  DataFileImport(path, buffer_size).Run(sink);
}

void ImportText(std::string_view text, const std::string& source_name, IImportSink* sink,
                std::size_t piece_size) {
  // A size of 0 becomes 1, because TextLines takes an empty piece for the end of the text.
  TextInMemory pieces(text, piece_size == 0 ? 1 : piece_size);
  ImportPieces(text.size(), source_name.c_str(), pieces, sink);
}

void ImportPieces(std::uint64_t size, const char* source_name, TextPieces& text,
                  IImportSink* sink) {
  ImportLines(size, source_name, text, *sink);
}

void ThrowShortLine(std::size_t line_number, const ShortLineError& error) {
  throw std::out_of_range("line " + std::to_string(line_number) + ": " + error.what());
}

void CheckTextSize(std::uint64_t size) {
  // 2147483647 bytes still pass; one more would not fit the sink's std::int32_t.
  if (size > kLargestText) {
    throw std::length_error("the data file's text is longer than the host can count");
  }
}
