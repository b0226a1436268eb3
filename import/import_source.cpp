#include "import/import_source.h"

#include <type_traits>

#include "import/base_name.h"
#include "import/line_loop_failures.h"
#include "import/text_lines.h"
#include "import/text_mode.h"
#include "text/text_operations.h"

namespace Import {
namespace {

// What the frames of the line loop hold: views of what ImportSource owns, and counts.
static_assert(std::is_trivially_destructible_v<TextLines> &&
                  std::is_trivially_destructible_v<TextOfFile> &&
                  std::is_trivially_destructible_v<TextInMemory>,
              "the line loop's state must need no releasing");

}  // namespace

ImportSource::ImportSource(const std::wstring& path, std::size_t buffer_size)
    : source_name_(BaseName(WStringToString(path))), file_(path) {
  if (buffer_size == 0) buffer_size = 1;
  if (!file_.SizeKnown()) {
    unsized_ = ReadStream(file_.stream());
    unsized_.Shrink(TranslateTextMode(unsized_.data(), unsized_.size()));
    text_size_ = unsized_.size();
    in_memory_ = TextInMemory(unsized_.view(), buffer_size);
    text_ = &in_memory_;
    return;
  }
  // One byte more, for a CR that waits between two reads.
  buffer_ = std::make_unique_for_overwrite<char[]>(buffer_size + 1);
  const std::span<char> buffer(buffer_.get(), buffer_size + 1);
  text_size_ = MeasureText(file_.stream(), buffer, kLargestText);
  file_.Rewind();
  of_file_ = TextOfFile(file_.stream(), buffer, text_size_);
  text_ = &of_file_;
}

}  // namespace Import
