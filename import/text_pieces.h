#pragma once
// The text of an import as the driver's line loop takes it: in pieces, one after the other.
// The data file's text is read through one buffer of fixed size, twice: once to find its size,
// which the sink hears before the first line, and once to hand it on a buffer at a time.
// Neither pass holds more of the file than the buffer.
//
// None of these owns anything: the buffer and the file belong to whoever made the import
// (import/import_source.h), so a frame that holds them needs no unwinding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

namespace Import {

class TextPieces {
 public:
  // The next piece, valid until the next call; empty only at the end of the text.
  virtual std::string_view Next() = 0;

 protected:
  ~TextPieces() = default;
};

// A text already in memory, in pieces of at most piece_size bytes (not 0).
class TextInMemory final : public TextPieces {
 public:
  TextInMemory(std::string_view text, std::size_t piece_size)
      : rest_(text), piece_size_(piece_size) {}
  std::string_view Next() override;

 private:
  std::string_view rest_;
  std::size_t piece_size_;
};

// The size of the text of file from its current position to its end: its bytes up to the first
// zero byte or Ctrl-Z, each CR LF counted as one byte. Reads through buffer (its first byte
// unused, as TextOfFile uses it), and stops early once the size is beyond stop_beyond. A read
// error throws std::system_error with its errno (EIO when the runtime gives none).
std::uint64_t MeasureText(std::FILE* file, std::span<char> buffer, std::uint64_t stop_beyond);

// The first size bytes of the text of file from its current position, as MeasureText counts
// it, each piece read into buffer and made text there: CR LF becomes LF, also when the CR ends
// one read and the LF begins the next (the CR waits in the buffer's first byte), and the text
// ends at the first zero byte or Ctrl-Z. What the file holds beyond size bytes of text is not
// read. When the text ends before size (the file was cut meanwhile) it throws
// std::runtime_error "the data file changed while it was imported"; a read error throws as
// MeasureText does.
class TextOfFile final : public TextPieces {
 public:
  TextOfFile(std::FILE* file, std::span<char> buffer, std::uint64_t size)
      : file_(file), buffer_(buffer), size_(size) {}
  std::string_view Next() override;

 private:
  std::FILE* file_;
  std::span<char> buffer_;
  std::uint64_t size_;
  std::uint64_t delivered_ = 0;
  bool cr_held_ = false;
  bool ended_ = false;
};

}  // namespace Import
