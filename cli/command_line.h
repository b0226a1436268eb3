#pragma once
// pellim's command line: the program's own options, and each command's subcommand with its
// options and help texts. Each command gives what runs it once a parse has chosen it.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/commands.h"

namespace pellim_cli {

inline constexpr const char* kProgramDescription =
    "pellim: read data files through the Pellim plug-in, as the host application does.";

// A command of the program: its subcommand, and what runs it after a parse that chose it; it
// returns the exit status (cli/exit_codes.h).
struct Command {
  CLI::App* subcommand;
  std::function<int(const ModuleChoice& module, Streams streams)> run;
};

// The version flag, the footer and the options of the program itself, which stand before or
// after the command; --plugin is stored in plugin_path.
void AddProgramOptions(CLI::App& program, std::string& plugin_path);

Command AddInfoCommand(CLI::App& program);
Command AddCheckCommand(CLI::App& program);
Command AddDumpCommand(CLI::App& program);
Command AddLintCommand(CLI::App& program);

}  // namespace pellim_cli
