#include "cli/commands.h"

#include <exception>
#include <fstream>
#include <memory>
#include <string_view>

#include "abi/call_plugin.h"
#include "cli/bundled_sample.h"
#include "cli/exit_codes.h"
#include "cli/file_probe.h"
#include "cli/formatting_pipeline.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/path_argument.h"
#include "cli/progress.h"
#include "cli/record_sink.h"
#include "cli/version_info.h"
#include "host/first_lines.h"
#include "host/guid_text.h"
#include "host/host_string.h"
#include "host/import_failure.h"
#include "host/plugin_module.h"
#include "host/plugin_path.h"

namespace pellim_cli {

namespace {

std::string Utf8OrPlaceholder(std::wstring_view text) {
  return WideToUtf8(text).value_or("(text that cannot be shown)");
}

// The outcome of one file's import.
struct ImportOutcome {
  int status = kExitSuccess;
  std::string problem;    // plain words; empty on success
  std::int64_t line = 0;  // the line the problem is on, 0 when it is about the whole file
};

// The outcome of an import that failed, in pellim's words; file is the path the user gave.
ImportOutcome OutcomeOf(const Host::ImportFailure& failure, const PathArgument& file,
                        const RecordSink& sink) {
  using Host::ImportFailureClass;
  // A failure that is not about the whole file is placed at the line the import reached.
  const std::int64_t reached = sink.lines();
  switch (failure.kind) {
    case ImportFailureClass::kShortLine:
      return {kExitDataError, failure.detail, failure.line};
    case ImportFailureClass::kCannotOpen:
      return {kExitIoError, "cannot open: " + WhyUnreadable(file.path).value_or(failure.detail), 0};
    case ImportFailureClass::kReadError:
      return {kExitIoError, "cannot read: " + failure.detail, 0};
    case ImportFailureClass::kPathOutsideCodePage:
      return {kExitIoError,
              "the path holds a character outside code page 1251, which the plug-in cannot take",
              0};
    case ImportFailureClass::kPathTooLong:
      return {kExitIoError, "the file name is too long for the plug-in (256 bytes or more)", 0};
    case ImportFailureClass::kFileTooLarge:
      return {kExitDataError, failure.text, 0};
    case ImportFailureClass::kNoMemory:
      return {kExitDataError, "out of memory", reached};
    case ImportFailureClass::kOther:
      break;
  }
  return {kExitDataError, "the plug-in failed: " + failure.text, reached};
}

ImportOutcome ImportOne(Plugin::IOblenBasedMIP& plugin, const PathArgument& file,
                        RecordSink& sink) {
  // A folder opens as a stream on some systems and would read as an empty file.
  if (IsFolder(file.path)) return {kExitIoError, "cannot open: is a folder, not a file", 0};
  std::exception_ptr failure;
  try {
    const Host::PluginPath path(file.wide, file.path);
    Plugin::CallPlugin([&] { plugin.Import(path.c_str(), &sink); });
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) return OutcomeOf(Host::ClassifyImportFailure(failure), file, sink);
  // An import that returns has told the sink the file's size first, an empty file's too.
  if (!sink.started()) return {kExitDataError, "the plug-in returned without reading the file", 0};
  return {};
}

// Whether the file's text, as the import reads it, is empty: no byte, or a first byte that
// ends the text (a zero byte or Ctrl-Z).
bool TextIsEmpty(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const int first = in.get();
  return first == std::ifstream::traits_type::eof() || first == '\0' || first == 0x1A;
}

// The host's own test before it imports: the plug-in's format check on the first two lines.
// An empty file passes, for it holds no record to misread; a file that cannot be read passes
// too, and its import says why.
bool FailsFormatCheck(Plugin::IOblenBasedMIP& plugin, const PathArgument& file) {
  std::optional<Host::FirstLines> lines = Host::ReadFirstLines(file.path);
  if (!lines || TextIsEmpty(file.path)) return false;
  return !Plugin::CallPlugin(
      [&] { return plugin.CheckFormat(lines->first.c_str(), lines->second.c_str()); });
}

}  // namespace

int RunInfo(const ModuleChoice& choice, Streams streams) {
  std::optional<Host::LoadedPlugin> module = LoadModule(choice, streams);
  if (!module) return kExitIoError;
  Plugin::IOblenBasedMIP& plugin = module->plugin();

  GUID id{};
  plugin.GetId(&id);
  std::vector<VersionField> fields = {
      {"name", Utf8OrPlaceholder(Host::HostString(plugin.GetName()).Text())},
      {"identifier", Host::GuidText(id)},
      {"format", Utf8OrPlaceholder(Host::HostString(plugin.GetFormatName()).Text())},
      {"file filter", Utf8OrPlaceholder(Host::HostString(plugin.GetFileFilter()).Text())},
      {"fixed number", std::to_string(plugin.QueryNumber())},
  };
  for (VersionField& field : ReadVersionRecord(module->path())) fields.push_back(std::move(field));
  fields.push_back({"module", Host::DisplayPath(module->path())});

  std::size_t width = 0;
  for (const VersionField& field : fields) width = std::max(width, field.label.size());
  std::string text;
  for (const VersionField& field : fields) {
    text += field.label;
    text.append(width - field.label.size() + 2, ' ');
    text += field.value;
    text += '\n';
  }
  Write(streams.out, text);
  return kExitSuccess;
}

int RunCheck(const ModuleChoice& choice, const std::vector<std::string>& files, Streams streams) {
  std::optional<Host::LoadedPlugin> module = LoadModule(choice, streams);
  if (!module) return kExitIoError;
  int status = kExitSuccess;
  for (const std::string& argument : files) {
    std::optional<PathArgument> file = PathFromArgument(argument);
    if (!file) {
      Complain(streams, argument, "the path is not valid UTF-8");
      status = MoreSevere(status, kExitUsage);
      continue;
    }
    std::optional<Host::FirstLines> lines = Host::ReadFirstLines(file->path);
    if (!lines) {
      Complain(streams, file->display,
               "cannot open: " + WhyUnreadable(file->path).value_or("unknown cause"));
      status = MoreSevere(status, kExitIoError);
      continue;
    }
    const bool matches = Plugin::CallPlugin(
        [&] { return module->plugin().CheckFormat(lines->first.c_str(), lines->second.c_str()); });
    Write(streams.out, file->display + (matches ? ": a data file of this format\n"
                                                : ": not a data file of this format\n"));
    if (!matches) status = MoreSevere(status, kExitNotOfFormat);
  }
  return status;
}

int RunDump(const ModuleChoice& choice, const DumpOptions& options, Streams streams) {
  if (options.format == OutputFormat::kJsonl && options.encoding != NameEncoding::kUtf8) {
    Complain(streams, "", "JSON Lines output is UTF-8: --format jsonl needs --encoding utf8");
    return kExitUsage;
  }
  std::optional<Host::LoadedPlugin> module = LoadModule(choice, streams);
  if (!module) return kExitIoError;

  std::vector<PathArgument> files;
  std::unique_ptr<BundledSampleFile> sample;
  int status = kExitSuccess;
  if (options.files.empty()) {
    try {
      sample = std::make_unique<BundledSampleFile>();
    } catch (const std::exception& error) {
      Complain(streams, kBundledSampleName, error.what());
      return kExitIoError;
    }
    files.push_back(PathFromFilesystem(sample->path(), std::string(kBundledSampleName)));
  }
  for (const std::string& argument : options.files) {
    std::optional<PathArgument> file = PathFromArgument(argument);
    if (!file) {
      Complain(streams, argument, "the path is not valid UTF-8");
      return kExitUsage;
    }
    files.push_back(std::move(*file));
  }

  std::unique_ptr<RecordWriter> writer = MakeRecordWriter(options.format, options.encoding);
  FormattingPipeline output(*writer, options.encoding, streams.out);
  for (const PathArgument& file : files) {
    if (options.check && !sample && FailsFormatCheck(module->plugin(), file)) {
      Complain(streams, file.display,
               "not a data file of this format: its first two lines do not both begin with M, "
               "G, I, K or F (--no-check imports it anyway)");
      status = MoreSevere(status, kExitNotOfFormat);
      continue;
    }
    std::unique_ptr<TerminalProgressBar> bar;
    if (options.progress) bar = std::make_unique<TerminalProgressBar>(streams.err, file.display);
    output.BeginFile(file.display);
    RecordSink sink(InterruptFlag(), bar.get(), output);
    ImportOutcome outcome = ImportOne(module->plugin(), file, sink);
    if (output.unconvertible_line()) {
      outcome.status = kExitDataError;
      outcome.problem =
          "the name cannot be converted from CP1251 to UTF-8 (byte 0x98 has no character); "
          "--encoding raw passes it through";
      outcome.line = *output.unconvertible_line();
    }
    // A file that yielded nothing and failed gets no empty table, only its message.
    output.EndFile(outcome.status == kExitSuccess);
    if (bar) bar->Done();  // the file's records are written, whatever ended its import

    if (outcome.status != kExitSuccess) {
      const std::string where =
          outcome.line > 0 ? file.display + ":" + std::to_string(outcome.line) : file.display;
      Complain(streams, where, outcome.problem);
      status = MoreSevere(status, outcome.status);
    }
    // Ctrl-C during this file, or after its last line: the files after it are not read.
    if (sink.cancelled() || InterruptFlag().load()) {
      const std::int64_t written = output.records_written();
      Complain(
          streams, file.display,
          "interrupted after line " + std::to_string(sink.lines()) + "; the " +
              std::to_string(written) +
              (written == 1 ? " record up to it is written" : " records up to it are written"));
      return kExitInterrupted;
    }
  }
  std::fflush(streams.out);
  if (std::ferror(streams.out)) {
    Complain(streams, "", "cannot write the output");
    return MoreSevere(status, kExitIoError);
  }
  return status;
}

}  // namespace pellim_cli
