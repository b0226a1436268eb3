#pragma once
// The rules of one line: the line as our own reading has it, beside what the plug-in delivered
// for it through the sink.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellim_lint {

// What the sink heard for one line.
struct PluginReading {
  bool record = false;    // a record of the line ended
  bool failed = false;    // the import failed on the line
  std::string_view name;  // borrowed for the check of the line
  std::optional<double> value;
  std::optional<double> value_a;
  std::optional<double> value_b;
  std::optional<std::int32_t> kind;
};

struct LineFacts {
  std::int64_t number = 0;
  std::string_view text;  // its start, as data_file_lines.h keeps it
  std::int64_t length = 0;
  std::int64_t lone_cr_column = 0;
  bool after_byte_order_mark = false;  // line 1 of a file that begins with one
};

class Reporter {
 public:
  virtual void Report(std::string_view rule, const LineFacts& line, std::int64_t column,
                      std::string message) = 0;

 protected:
  ~Reporter() = default;
};

void CheckLine(const LineFacts& line, const PluginReading& plugin, Reporter& reporter);

}  // namespace pellim_lint
