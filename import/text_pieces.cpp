#include "import/text_pieces.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "import/text_mode.h"

namespace Import {

namespace {

// Up to most bytes of file into bytes; fewer only at the end of the file.
std::size_t ReadSome(std::FILE* file, char* bytes, std::size_t most) {
  errno = 0;
  const std::size_t read = std::fread(bytes, 1, most, file);
  if (read < most && std::ferror(file)) {
    const int error = errno;
    throw std::system_error(error != 0 ? error : EIO, std::generic_category(),
                            "cannot read the data file");
  }
  return read;
}

}  // namespace

std::string_view TextInMemory::Next() {
  const std::string_view piece = rest_.substr(0, piece_size_);
  rest_.remove_prefix(piece.size());
  return piece;
}

std::uint64_t MeasureText(std::FILE* file, std::span<char> buffer, std::uint64_t stop_beyond) {
  char* const bytes = buffer.data() + 1;
  const std::size_t most = buffer.size() - 1;
  std::uint64_t size = 0;
  bool cr_before = false;
  while (size <= stop_beyond) {
    const std::size_t read = ReadSome(file, bytes, most);
    if (read == 0) break;
    const std::size_t text = FindEndMark(bytes, read);
    size += text - CountLineEndPairs(bytes, text, cr_before);
    if (text < read) break;
    cr_before = bytes[read - 1] == '\r';
  }
  return size;
}

std::string_view TextOfFile::Next() {
  while (delivered_ < size_) {
    if (ended_) throw std::runtime_error("the data file changed while it was imported");
    char* const bytes = buffer_.data() + 1;
    const std::size_t read = ReadSome(file_, bytes, buffer_.size() - 1);
    // A CR held back from the last read goes first: its LF may be the first byte read now.
    char* const text = cr_held_ ? bytes - 1 : bytes;
    if (cr_held_) text[0] = '\r';
    std::size_t length = static_cast<std::size_t>(bytes - text) + read;
    cr_held_ = false;
    if (read == 0) {
      ended_ = true;
    } else if (const std::size_t mark = FindEndMark(bytes, read); mark < read) {
      length = static_cast<std::size_t>(bytes - text) + mark;
      ended_ = true;
    } else if (bytes[read - 1] == '\r') {
      // Whether it ends a line the next read tells.
      cr_held_ = true;
      --length;
    }
    length = JoinLineEnds(text, length);
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, size_ - delivered_));
    delivered_ += length;
    if (length != 0) return {text, length};
  }
  return {};
}

}  // namespace Import
