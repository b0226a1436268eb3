#pragma once
// `pellim lint`: every finding of each file, in file order, on out; a summary per rule on err.
// Exit status: 0 without findings, 1 with findings, 4 when a file cannot be read, 130 on
// Ctrl-C.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/lint_output.h"

namespace pellim_cli {

struct LintCommandOptions {
  LintFormat format = LintFormat::kText;
  std::vector<std::string> files;  // UTF-8
  std::int64_t max_per_rule = -1;  // findings shown per rule and file; -1: all
  bool progress = false;
};

int RunLint(const ModuleChoice& module, const LintCommandOptions& options, Streams streams);

}  // namespace pellim_cli
