#pragma once
// The three commands of pellim. Each writes its results to out and its messages to err, and
// returns the exit status (cli/exit_codes.h).

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/encoding.h"
#include "cli/output_formats.h"

namespace pellim_cli {

struct Streams {
  std::FILE* out;
  std::FILE* err;
};

// Where the plug-in module comes from: --plugin, or beside the program.
struct ModuleChoice {
  std::optional<std::filesystem::path> path;
};

struct DumpOptions {
  OutputFormat format = OutputFormat::kTable;
  NameEncoding encoding = NameEncoding::kUtf8;
  std::vector<std::string> files;  // UTF-8; none means the bundled sample
  bool progress = false;           // draw a progress bar on err
  bool check = true;               // refuse a file that fails the plug-in's format check
};

int RunInfo(const ModuleChoice& module, Streams streams);
int RunCheck(const ModuleChoice& module, const std::vector<std::string>& files, Streams streams);
int RunDump(const ModuleChoice& module, const DumpOptions& options, Streams streams);

}  // namespace pellim_cli
