#pragma once
// The data file, opened by the host's wide path and read whole into one buffer.

#include <cstdio>
#include <string>

class TextFile {
 public:
  // Opens path for reading in binary, leaving other processes free to read and write the
  // file meanwhile. Throws std::system_error with the platform's errno when it cannot be
  // opened.
  explicit TextFile(const std::wstring& path);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Every byte from the current position to the end: ReadStream on this file.
  std::string ReadAll();

 private:
  std::FILE* file_;
};

// Every byte of stream from its current position to its end, in one buffer sized from the
// file. Only the end of the file ends the bytes: a read error throws std::system_error with the
// error's errno (EIO when the runtime gives none), so that part of a file never passes for the
// whole of it. Throws std::length_error when the file is larger than a string of this build
// can hold.
std::string ReadStream(std::FILE* stream);
