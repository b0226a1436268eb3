#pragma once
// The three ways `pellim dump` writes records: an aligned table for a person, CSV and JSON
// Lines for other tools. All three have the same fields in the same order:
//   file, line, code, name, value (M), value_a, value_b, kind (G, I, K)
// Output is built in memory and handed out in pieces, so both builds write identical bytes
// (LF line ends) whatever the platform's text mode would do.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/encoding.h"
#include "cli/record_sink.h"

namespace pellim_cli {

enum class OutputFormat { kTable, kCsv, kJsonl };

// The shortest text that reads back as the same double: 12.5, 0.1, -3.25, 1234.56, 1e+300.
std::string FormatNumber(double value);

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Once, before any file.
  virtual void Begin(std::string& out) = 0;
  // The records of one file, whose names are already in the output's encoding.
  virtual void WriteFile(std::string_view file, std::span<const Record> records,
                         std::string& out) = 0;
};

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format, NameEncoding encoding);

}  // namespace pellim_cli
