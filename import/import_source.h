#pragma once
// What one import reads from, and everything it owns: the data file, the buffer it is read
// through, the base name, and the text in pieces over them. All of it is made before the sink
// hears anything, and the driver's line loop only borrows it, so that the loop's frames hold
// nothing to release: a host's exception from the sink may leave them without unwinding them
// (plugin/boundary.h), and the source's destructor releases everything.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "import/data_file.h"
#include "import/text_pieces.h"

namespace Import {

class ImportSource {
 public:
  // Narrows the path (std::runtime_error), takes the base name (ATL::CAtlException), opens the
  // file (std::system_error) and finds the size of its text, reading it once through a buffer
  // of buffer_size bytes (0 counts as 1; a read error throws std::system_error). A file whose
  // size the system does not know (a pipe) can be read only once: its text is held whole.
  ImportSource(const std::wstring& path, std::size_t buffer_size);
  ImportSource(const ImportSource&) = delete;
  ImportSource& operator=(const ImportSource&) = delete;

  std::uint64_t text_size() const { return text_size_; }
  const char* source_name() const { return source_name_.c_str(); }
  // The text from its first byte, for the one import this source is for. Its pieces read the
  // file afresh: a read error throws std::system_error, a file cut meanwhile
  // std::runtime_error.
  TextPieces& text() { return *text_; }

 private:
  std::string source_name_;
  // Held until the import has ended, Finish included: on Windows that keeps the file from
  // being deleted or renamed while its records still reach the host.
  DataFile file_;
  std::unique_ptr<char[]> buffer_;
  FileBytes unsized_;
  std::uint64_t text_size_ = 0;
  TextOfFile of_file_{nullptr, {}, 0};
  TextInMemory in_memory_{{}, 1};
  TextPieces* text_ = nullptr;
};

}  // namespace Import
