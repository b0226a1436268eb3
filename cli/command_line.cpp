#include "cli/command_line.h"

#include <map>
#include <memory>
#include <vector>

#include "cli/interrupt.h"
#include "cli/lint_command.h"
#include "cli/progress.h"

namespace pellim_cli {

namespace {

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

// What dump's options hold until the parse is over: the format and encoding as typed.
struct DumpArguments {
  DumpOptions options;
  std::string format = "table";
  std::string encoding = "utf8";
};

// What lint's options hold until the parse is over: the format as typed.
struct LintArguments {
  LintCommandOptions options;
  std::string format = "text";
};

}  // namespace

void AddProgramOptions(CLI::App& program, std::string& plugin_path) {
  program.footer(kExitStatusText);
  program.set_version_flag("--version", kVersion, "Print the version and exit");
  program.require_subcommand(1);
  // Options of the program stand before or after the command.
  program.fallthrough();

  program
      .add_option("--plugin", plugin_path,
                  "The plug-in module to load (default: Pellim.so / Pellim.dll beside pellim)")
      ->type_name("PATH");
}

Command AddInfoCommand(CLI::App& program) {
  CLI::App* info = program.add_subcommand(
      "info", "Show the plug-in's name, identifier, format name, file filter and version record");
  info->set_version_flag("--version", kVersion, "Print the version and exit");
  info->footer(kExitStatusText);
  return {info,
          [](const ModuleChoice& module, Streams streams) { return RunInfo(module, streams); }};
}

Command AddCheckCommand(CLI::App& program) {
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* check = program.add_subcommand(
      "check", "Tell for each file whether its first two lines begin with this format's codes");
  check->set_version_flag("--version", kVersion, "Print the version and exit");
  check->add_option("FILE", *files, "Data files to check")->required();
  check->footer(kExitStatusText);
  return {check, [files](const ModuleChoice& module, Streams streams) {
            return RunCheck(module, *files, streams);
          }};
}

Command AddDumpCommand(CLI::App& program) {
  auto arguments = std::make_shared<DumpArguments>();
  CLI::App* dump = program.add_subcommand(
      "dump",
      "Write the records of each file: file, line, code, name, value (M), value_a, value_b, "
      "kind (G, I, K)");
  dump->set_version_flag("--version", kVersion, "Print the version and exit");
  dump->add_option("FILE", arguments->options.files,
                   "Data files to read (none: the bundled sample, shown as sample.M)");
  dump->add_option("-f,--format", arguments->format,
                   "table: aligned, for a person; csv: header row, RFC 4180 quoting, LF line "
                   "ends; jsonl: one JSON object per record, fields a record lacks left out")
      ->check(CLI::IsMember({"table", "csv", "jsonl"}))
      ->capture_default_str();
  dump->add_option("-e,--encoding", arguments->encoding,
                   "Names are CP1251 in the files. utf8: convert them; cp1251 or raw: write the "
                   "file's bytes unchanged (not with jsonl)")
      ->check(CLI::IsMember({"utf8", "cp1251", "raw"}))
      ->capture_default_str();
  dump->add_flag("--no-check{false}", arguments->options.check,
                 "Import a file even when its first two lines fail the plug-in's format check");
  dump->footer(
      "Numbers are written in the shortest form that reads back to the same double.\n"
      "A progress bar appears on stderr while a file is read, when stderr is a terminal.\n"
      "Ctrl-C stops the import at the next line; the records read so far are written whole.\n\n" +
      std::string(kExitStatusText));
  return {dump, [arguments](const ModuleChoice& module, Streams streams) {
            static const std::map<std::string, OutputFormat> kFormats = {
                {"table", OutputFormat::kTable},
                {"csv", OutputFormat::kCsv},
                {"jsonl", OutputFormat::kJsonl}};
            static const std::map<std::string, NameEncoding> kEncodings = {
                {"utf8", NameEncoding::kUtf8},
                {"cp1251", NameEncoding::kCp1251},
                {"raw", NameEncoding::kRaw}};
            DumpOptions& options = arguments->options;
            options.format = kFormats.at(arguments->format);
            options.encoding = kEncodings.at(arguments->encoding);
            options.progress = StderrIsTerminal();
            InstallInterruptHandler();
            return RunDump(module, options, streams);
          }};
}

Command AddLintCommand(CLI::App& program) {
  auto arguments = std::make_shared<LintArguments>();
  CLI::App* lint = program.add_subcommand(
      "lint", "Report every place where a file is read other than it looks, line by line");
  lint->set_version_flag("--version", kVersion, "Print the version and exit");
  lint->add_option("FILE", arguments->options.files, "Data files to lint")->required();
  lint->add_option("-f,--format", arguments->format,
                   "text: for a person; csv: header row, RFC 4180 quoting; jsonl: one JSON "
                   "object per finding (file, line, column, rule, severity, message, text)")
      ->check(CLI::IsMember({"text", "csv", "jsonl"}))
      ->capture_default_str();
  lint->add_option("--max-per-rule", arguments->options.max_per_rule,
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
  return {
      lint, [arguments](const ModuleChoice& module, Streams streams) {
        static const std::map<std::string, LintFormat> kLintFormats = {
            {"text", LintFormat::kText}, {"csv", LintFormat::kCsv}, {"jsonl", LintFormat::kJsonl}};
        LintCommandOptions& options = arguments->options;
        options.format = kLintFormats.at(arguments->format);
        options.progress = StderrIsTerminal();
        InstallInterruptHandler();
        return RunLint(module, options, streams);
      }};
}

}  // namespace pellim_cli
