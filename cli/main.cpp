// pellim: the command-line host. It loads the plug-in module as the host application does and
// shows what a data file holds, checks files, or turns them into CSV or JSON Lines.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/encoding.h"
#include "cli/exit_codes.h"
#include "cli/path_argument.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h after windows.h
#include <shellapi.h>
#endif

namespace {

using namespace pellim_cli;

// The command line as UTF-8 strings. Windows hands it over as UTF-16, so Cyrillic paths come
// through whatever the console's code page is.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    // An unpaired surrogate has no UTF-8 form; it could name no file the plug-in can open.
    arguments.push_back(WideToUtf8(wide[i]).value_or("\xEF\xBF\xBD"));
  }
  LocalFree(wide);
  return arguments;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

void PrepareStreams() {
#ifdef _WIN32
  // Both builds write the same bytes: LF line ends, UTF-8.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (_isatty(_fileno(stdout)) || _isatty(_fileno(stderr))) SetConsoleOutputCP(CP_UTF8);
#endif
}

// Parses the command line into the program's options. A status when the program ends here:
// help or the version was asked for, or the line is not one the program takes.
std::optional<int> Parse(CLI::App& program, const std::vector<std::string>& arguments) {
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  try {
    program.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp& e) {
    return program.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return program.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return program.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string message = "pellim: " + std::string(e.what()) + "\nRun 'pellim --help' for usage.\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    return kExitUsage;
  }
  return std::nullopt;
}

// The module --plugin names, or the one beside the program; none when the path cannot be one.
std::optional<ModuleChoice> ChosenModule(const std::string& plugin_path) {
  ModuleChoice module;
  if (!plugin_path.empty()) {
    std::optional<PathArgument> path = PathFromArgument(plugin_path);
    if (!path) {
      std::fputs("pellim: the --plugin path is not valid UTF-8\n", stderr);
      return std::nullopt;
    }
    module.path = path->path;
  }
  return module;
}

int Run(const std::vector<std::string>& arguments) {
  CLI::App program{kProgramDescription, "pellim"};
  std::string plugin_path;
  AddProgramOptions(program, plugin_path);
  // In the order the help lists them.
  const Command commands[] = {AddInfoCommand(program), AddCheckCommand(program),
                              AddDumpCommand(program), AddLintCommand(program)};

  if (const std::optional<int> status = Parse(program, arguments)) return *status;
  const std::optional<ModuleChoice> module = ChosenModule(plugin_path);
  if (!module) return kExitUsage;
  const Streams streams{stdout, stderr};
  for (const Command& command : commands) {
    if (command.subcommand->parsed()) return command.run(*module, streams);
  }
  return kExitUsage;  // not reached: the program requires one command
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStreams();
  try {
    return Run(Arguments(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pellim: %s\n", error.what());
    return kExitDataError;
  }
}
