#pragma once
// The data file, opened by the host's wide path for reading in binary (import/text_mode.h turns
// its bytes into text). A file on a disk is read through the import's own buffer
// (import/text_pieces.h); only one whose size the system does not know, a pipe, is read whole,
// into FileBytes.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace Import {

// The bytes of a data file, in one buffer that is not zero-filled before it is read into: the
// file's bytes overwrite it at once, and filling it first would cost a pass over its size.
class FileBytes {
 public:
  FileBytes() = default;
  // size bytes of unspecified value.
  explicit FileBytes(std::size_t size);

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {bytes_.get(), size_}; }
  // Keeps the first size bytes; size must not exceed the current size.
  void Shrink(std::size_t size) { size_ = size; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

class DataFile {
 public:
  // Opens path for reading in binary, leaving other processes free to read and write the
  // file meanwhile. Throws std::system_error with the platform's errno when it cannot be
  // opened.
  explicit DataFile(const std::wstring& path);
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Every byte from the current position to the end: ReadStream on this file.
  FileBytes ReadAll();

  // Whether the system knows the file's size: a file on a disk, not a pipe or a device. Only
  // such a file can be read a second time.
  bool SizeKnown() const { return size_known_; }
  // Back to the first byte; throws std::system_error when the file cannot be positioned.
  void Rewind();
  // The stream, unbuffered: reads go straight into the caller's buffer.
  std::FILE* stream() const { return file_; }

 private:
  std::FILE* file_;
  bool size_known_ = false;
};

// Every byte of stream from its current position to its end, in one buffer sized from the
// file. Only the end of the file ends the bytes: a read error throws std::system_error with the
// error's errno (EIO when the runtime gives none), so that part of a file never passes for the
// whole of it. Throws std::length_error when the file is larger than a string of this build
// can hold.
FileBytes ReadStream(std::FILE* stream);

}  // namespace Import
