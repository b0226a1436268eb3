#pragma once
// The three ways `pellim dump` writes records: an aligned table for a person, CSV and JSON
// Lines for other tools. All three have the same fields in the same order:
//   file, line, code, name, value (M), value_a, value_b, kind (G, I, K)
// Records are written one at a time as the import delivers them, into text the caller hands
// out in pieces, so both builds write identical bytes (LF line ends) whatever the platform's
// text mode would do, and memory does not grow with the number of records.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/encoding.h"
#include "cli/output_text.h"
#include "cli/record_sink.h"

namespace pellim_cli {

enum class OutputFormat { kTable, kCsv, kJsonl };

// The shortest text that reads back as the same double: 12.5, 0.1, -3.25, 1234.56, 1e+300.
std::string FormatNumber(double value);

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Once, before any file.
  virtual void Begin(OutputText& out) = 0;
  // Before the first record of a file; text_size is the length of its text (0 when unknown),
  // which bounds its line numbers.
  virtual void BeginFile(std::string_view file, std::int64_t text_size, OutputText& out) = 0;
  // One record, its name already in the output's encoding.
  virtual void Write(const Record& record, OutputText& out) = 0;
  // After the last record of a file. A file without records still shows as an empty table
  // when show_if_empty.
  virtual void EndFile(bool show_if_empty, OutputText& out) = 0;

  // All of a file at once.
  void WriteFile(std::string_view file, std::span<const Record> records, OutputText& out);
};

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, NameEncoding encoding);

}  // namespace pellim_cli
