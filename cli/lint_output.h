#pragma once
// The findings of `pellim lint` as text for a person, CSV or JSON Lines. Every format carries
// the same fields: file, line, column (empty or null where none applies), rule, severity,
// message and the line's text.

#include <memory>
#include <string>
#include <string_view>

#include "host/lint/lint.h"

namespace pellim_cli {

enum class LintFormat { kText, kCsv, kJsonl };

class FindingWriter {
 public:
  virtual ~FindingWriter() = default;
  // Once, before any finding (the CSV header).
  virtual std::string Begin() = 0;
  virtual std::string Write(std::string_view file, const pellim_lint::Finding& finding) = 0;
};

std::unique_ptr<FindingWriter> MakeFindingWriter(LintFormat format);

}  // namespace pellim_cli
