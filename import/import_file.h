#pragma once
// The import driver: reads the data file at path and feeds every line and record into sink.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "abi/import_sink.h"
#include "import/line_loop.h"
#include "import/text_file.h"
#include "import/text_pieces.h"

// The bytes of the data file read at a time: large enough that a read costs little per byte,
// small enough to stay in the processor's cache between the read and the line loop.
inline constexpr std::size_t kImportBufferSize = std::size_t{1} << 18;

// One import of a data file, and everything it owns: the file, the buffer it is read through,
// the base name. All of it is made before the sink hears anything, and Run only borrows it, so
// that its frames hold nothing to release: a host's exception from the sink may leave them
// without unwinding them (plugin/boundary.h), and the owner's destructor releases everything.
class DataFileImport {
 public:
  // Narrows the path (std::runtime_error), takes the base name (ATL::CAtlException), opens the
  // file (std::system_error) and finds the size of its text, reading it once through a buffer
  // of buffer_size bytes (at least 1; a read error throws std::system_error).
  explicit DataFileImport(const std::wstring& path, std::size_t buffer_size = kImportBufferSize);

  // SetSize to Finish. Throws std::length_error before any sink call when the text is longer
  // than a 32-bit size. Later failures (a short line: std::out_of_range "line N: ..."; a read
  // error: std::system_error; a file cut meanwhile: std::runtime_error; whatever the sink
  // throws) leave the calls made so far, and no Finish.
  void Run(IImportSink* sink);
  // The same into a sink of any class with IImportSink's operations, called without a virtual
  // call of ours in between (import/line_loop.h).
  template <class Sink>
  void RunInto(Sink& sink) {
    if (!file_.SizeKnown()) {
      TextInMemory text(unsized_.view(), buffer_size_);
      ImportLines(text_size_, source_name_.c_str(), text, sink);
      return;
    }
    TextOfFile text(file_.stream(), {buffer_.get(), buffer_size_ + 1}, text_size_);
    ImportLines(text_size_, source_name_.c_str(), text, sink);
  }

 private:
  std::string source_name_;
  // Held until the import has ended, Finish included: on Windows that keeps the file from
  // being deleted or renamed while its records still reach the host.
  TextFile file_;
  std::size_t buffer_size_;
  std::unique_ptr<char[]> buffer_;
  // A file whose size the system does not know (a pipe) can be read only once: its text is
  // held here whole.
  FileBytes unsized_;
  std::uint64_t text_size_ = 0;
};

// Sink calls: SetSize, SetSourceName (the file's base name), SetMode 0, then for each line
// CanContinue, SetPosition, BeginRecord, SetName "" and the record's own calls, then Finish.
// DataFileImport(path, buffer_size).Run(sink).
void ImportFile(const std::wstring& path, IImportSink* sink,
                std::size_t buffer_size = kImportBufferSize);

// The part of an import after the file has been read and translated: from SetSize to Finish
// over text, with source_name as the base name, the text taken in pieces of piece_size.
void ImportText(std::string_view text, const std::string& source_name, IImportSink* sink,
                std::size_t piece_size = SIZE_MAX);

// From SetSize to Finish over the pieces of a text of size bytes.
void ImportPieces(std::uint64_t size, const char* source_name, TextPieces& text, IImportSink* sink);
