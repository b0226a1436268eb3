#pragma once
// The output of `pellim dump` as it is made: each record the sink hands on has its name
// brought into the output's encoding, goes through the writer into a buffer, and the buffer
// goes out whenever it fills. Only whole records ever reach the output, so an import cut
// short, by an error or by Ctrl-C, leaves the output ending on a whole record.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/encoding.h"
#include "cli/output_formats.h"
#include "cli/record_sink.h"

namespace pellim_cli {

class DumpStream final : public RecordConsumer {
 public:
  // Writes what goes before every file (the CSV header) into the buffer.
  DumpStream(RecordWriter& writer, NameEncoding encoding, std::FILE* out);

  // Before each file's import.
  void BeginFile(std::string_view file);
  void Start(std::int64_t size) override;
  bool Take(Record& record) override;
  // After each file's import: the end of its table, then everything out.
  void EndFile(bool show_if_empty);
  // Whatever the buffer holds goes out, so a message that follows comes after it.
  void Flush();

  // The line of the name that could not be converted, which stopped the file's import.
  std::optional<std::int64_t> unconvertible_line() const { return unconvertible_line_; }
  // The records of the current file written so far.
  std::int64_t records_written() const { return records_written_; }

 private:
  RecordWriter& writer_;
  NameEncoding encoding_;
  std::FILE* out_;
  OutputText pending_;
  std::string converted_;
  std::string file_;
  bool file_begun_ = false;
  std::optional<std::int64_t> unconvertible_line_;
  std::int64_t records_written_ = 0;
};

}  // namespace pellim_cli
