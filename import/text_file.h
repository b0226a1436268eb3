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

  // Every byte from the current position to the end, in one buffer sized from the file.
  // A read error ends the bytes where it happens. Throws std::length_error when the file
  // is larger than a string of this build can hold.
  std::string ReadAll();

 private:
  std::FILE* file_;
};
