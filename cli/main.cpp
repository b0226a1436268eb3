// pellim: the command-line host. It loads the plug-in module as the host application does and
// shows what a data file holds, checks files, or turns them into CSV or JSON Lines.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/encoding.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/lint_command.h"
#include "cli/path_argument.h"
#include "cli/progress.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h after windows.h
#include <shellapi.h>
#endif

namespace {

using namespace pellim_cli;

constexpr const char* kVersion = "pellim " PELLIM_VERSION;

constexpr const char* kExitStatusText =
    "Exit status:\n"
    "  0    success\n"
    "  1    check, dump: a file is not a data file of this format; lint: findings\n"
    "  2    usage error: unknown command or option, bad value\n"
    "  3    data error: a line too short for its record, a name that cannot be converted\n"
    "  4    I/O error: a file or the plug-in module cannot be opened\n"
    "  130  interrupted by Ctrl-C (the records read so far are written)\n"
    "With several files the most severe status wins; each file is reported on its own.";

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

int Run(std::vector<std::string> arguments) {
  CLI::App app{"pellim: read data files through the Pellim plug-in, as the host application does.",
               "pellim"};
  app.footer(kExitStatusText);
  app.set_version_flag("--version", kVersion, "Print the version and exit");
  app.require_subcommand(1);
  // Options of the program stand before or after the command.
  app.fallthrough();

  std::string plugin_path;
  app.add_option("--plugin", plugin_path,
                 "The plug-in module to load (default: Pellim.so / Pellim.dll beside pellim)")
      ->type_name("PATH");

  CLI::App* info = app.add_subcommand(
      "info", "Show the plug-in's name, identifier, format name, file filter and version record");
  info->set_version_flag("--version", kVersion, "Print the version and exit");
  info->footer(kExitStatusText);

  std::vector<std::string> check_files;
  CLI::App* check = app.add_subcommand(
      "check", "Tell for each file whether its first two lines begin with this format's codes");
  check->set_version_flag("--version", kVersion, "Print the version and exit");
  check->add_option("FILE", check_files, "Data files to check")->required();
  check->footer(kExitStatusText);

  DumpOptions dump_options;
  std::string format = "table";
  std::string encoding = "utf8";
  CLI::App* dump = app.add_subcommand(
      "dump",
      "Write the records of each file: file, line, code, name, value (M), value_a, value_b, "
      "kind (G, I, K)");
  dump->set_version_flag("--version", kVersion, "Print the version and exit");
  dump->add_option("FILE", dump_options.files,
                   "Data files to read (none: the bundled sample, shown as sample.M)");
  dump->add_option("-f,--format", format,
                   "table: aligned, for a person; csv: header row, RFC 4180 quoting, LF line "
                   "ends; jsonl: one JSON object per record, fields a record lacks left out")
      ->check(CLI::IsMember({"table", "csv", "jsonl"}))
      ->capture_default_str();
  dump->add_option("-e,--encoding", encoding,
                   "Names are CP1251 in the files. utf8: convert them; cp1251 or raw: write the "
                   "file's bytes unchanged (not with jsonl)")
      ->check(CLI::IsMember({"utf8", "cp1251", "raw"}))
      ->capture_default_str();
  dump->add_flag("--no-check{false}", dump_options.check,
                 "Import a file even when its first two lines fail the plug-in's format check");
  dump->footer(
      "Numbers are written in the shortest form that reads back to the same double.\n"
      "A progress bar appears on stderr while a file is read, when stderr is a terminal.\n"
      "Ctrl-C stops the import at the next line; the records read so far are written whole.\n\n" +
      std::string(kExitStatusText));

  LintCommandOptions lint_options;
  std::string lint_format = "text";
  CLI::App* lint = app.add_subcommand(
      "lint", "Report every place where a file is read other than it looks, line by line");
  lint->set_version_flag("--version", kVersion, "Print the version and exit");
  lint->add_option("FILE", lint_options.files, "Data files to lint")->required();
  lint->add_option("-f,--format", lint_format,
                   "text: for a person; csv: header row, RFC 4180 quoting; jsonl: one JSON "
                   "object per finding (file, line, column, rule, severity, message, text)")
      ->check(CLI::IsMember({"text", "csv", "jsonl"}))
      ->capture_default_str();
  lint->add_option("--max-per-rule", lint_options.max_per_rule,
                   "Show at most N findings of each rule per file; all are counted")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  lint->footer(
      "Each line is read by the plug-in, through its interface as dump reads it, and by pellim "
      "itself, strictly; every value is compared.\n"
      "Severity: error where the import fails or loses data, warning where a value is read "
      "other than its text says.\n"
      "A summary per rule goes to stderr. Ctrl-C stops at the next line.\n\n"
      "Exit status: 0 no finding, 1 findings, 2 usage error, 3 the plug-in failed, 4 a file "
      "cannot be read, 130 interrupted.");

  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string message = "pellim: " + std::string(e.what()) + "\nRun 'pellim --help' for usage.\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    return kExitUsage;
  }

  ModuleChoice module;
  if (!plugin_path.empty()) {
    std::optional<PathArgument> path = PathFromArgument(plugin_path);
    if (!path) {
      std::fputs("pellim: the --plugin path is not valid UTF-8\n", stderr);
      return kExitUsage;
    }
    module.path = path->path;
  }
  const Streams streams{stdout, stderr};
  if (info->parsed()) return RunInfo(module, streams);
  if (check->parsed()) return RunCheck(module, check_files, streams);

  if (lint->parsed()) {
    static const std::map<std::string, LintFormat> kLintFormats = {
        {"text", LintFormat::kText}, {"csv", LintFormat::kCsv}, {"jsonl", LintFormat::kJsonl}};
    lint_options.format = kLintFormats.at(lint_format);
    lint_options.progress = StderrIsTerminal();
    InstallInterruptHandler();
    return RunLint(module, lint_options, streams);
  }

  static const std::map<std::string, OutputFormat> kFormats = {{"table", OutputFormat::kTable},
                                                               {"csv", OutputFormat::kCsv},
                                                               {"jsonl", OutputFormat::kJsonl}};
  static const std::map<std::string, NameEncoding> kEncodings = {{"utf8", NameEncoding::kUtf8},
                                                                 {"cp1251", NameEncoding::kCp1251},
                                                                 {"raw", NameEncoding::kRaw}};
  dump_options.format = kFormats.at(format);
  dump_options.encoding = kEncodings.at(encoding);
  dump_options.progress = StderrIsTerminal();
  InstallInterruptHandler();
  return RunDump(module, dump_options, streams);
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
