#include "cli/commands.h"

#include <cstdarg>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "abi/call_plugin.h"
#include "cli/bundled_sample.h"
#include "cli/dump_stream.h"
#include "cli/exit_codes.h"
#include "cli/file_probe.h"
#include "cli/host_string.h"
#include "cli/interrupt.h"
#include "cli/path_argument.h"
#include "cli/plugin_module.h"
#include "cli/plugin_path.h"
#include "cli/progress.h"
#include "cli/record_sink.h"
#include "cli/version_info.h"
#include "platform/atl_exception.h"

namespace pellim_cli {

namespace {

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void Complain(Streams streams, std::string_view where, std::string_view what) {
  std::string message = "pellim: ";
  if (!where.empty()) {
    message += where;
    message += ": ";
  }
  message += what;
  message += '\n';
  std::fflush(streams.out);  // records written so far come before the message that follows them
  Write(streams.err, message);
}

std::optional<PluginModule> LoadModule(const ModuleChoice& choice, Streams streams) {
  try {
    return std::optional<PluginModule>(std::in_place,
                                       choice.path ? *choice.path : PluginModule::DefaultPath());
  } catch (const ModuleError& error) {
    Complain(streams, "", error.what());
    return std::nullopt;
  }
}

std::string Utf8OrPlaceholder(std::wstring_view text) {
  return WideToUtf8(text).value_or("(text that cannot be shown)");
}

std::string GuidText(const GUID& id) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// The cause in the text of the plug-in's failure to open or read the data file, which on
// Windows reaches a host as std::runtime_error (a std::system_error inside the plug-in), or
// nothing for another failure.
std::optional<std::string_view> FileFailureCause(std::string_view what) {
  for (std::string_view failure : {"cannot open the data file: ", "cannot read the data file: "}) {
    if (what.starts_with(failure)) return what.substr(failure.size());
  }
  return std::nullopt;
}

// The outcome of one file's import.
struct ImportOutcome {
  int status = kExitSuccess;
  std::string problem;    // plain words; empty on success
  std::int64_t line = 0;  // the line the problem is on, 0 when it is about the whole file
};

ImportOutcome ImportOne(Plugin::IOblenBasedMIP& plugin, const PathArgument& file,
                        RecordSink& sink) {
  ImportOutcome outcome;
  auto fail = [&](int status, std::string problem, bool at_line) {
    outcome.status = status;
    outcome.problem = std::move(problem);
    outcome.line = at_line ? sink.lines() : 0;
  };
  // The data file could not be opened or read: what is the plug-in's text, cause the system's.
  auto file_failure = [&](std::string_view what, std::string cause) {
    if (what.starts_with("cannot read")) {
      fail(kExitIoError, "cannot read: " + cause, false);
    } else {
      fail(kExitIoError, "cannot open: " + WhyUnreadable(file.path).value_or(cause), false);
    }
  };
  // A folder opens as a stream on some systems and would read as an empty file.
  if (IsFolder(file.path)) {
    fail(kExitIoError, "cannot open: is a folder, not a file", false);
    return outcome;
  }
  const PluginPath for_plugin(file);
  try {
    Plugin::CallPlugin([&] { plugin.Import(for_plugin.wide().c_str(), &sink); });
  } catch (const std::out_of_range&) {
    fail(kExitDataError,
         "the line is too short for its record (M needs 7 characters, G, I and K need 18)", true);
  } catch (const std::system_error& error) {
    file_failure(error.what(), error.code().message());
  } catch (const ATL::CAtlException& error) {
    if (error.m_hr == E_INVALIDARG) {
      fail(kExitIoError, "the file name is too long for the plug-in (256 bytes or more)", false);
    } else {
      char text[80];
      std::snprintf(text, sizeof text, "the plug-in failed with HRESULT 0x%08X",
                    static_cast<unsigned>(error.m_hr));
      fail(kExitDataError, text, sink.lines() > 0);
    }
  } catch (const std::bad_alloc&) {
    fail(kExitDataError, "out of memory", sink.lines() > 0);
  } catch (const std::runtime_error& error) {
    const std::string_view what = error.what();
    if (std::optional<std::string_view> cause = FileFailureCause(what)) {
      file_failure(what, std::string(*cause));
    } else if (what.starts_with("Cannot convert wstring to string")) {
      fail(kExitIoError,
           "the path holds a character outside code page 1251, which the plug-in cannot take",
           false);
    } else {
      fail(kExitDataError, std::string("the plug-in failed: ") + error.what(), sink.lines() > 0);
    }
  } catch (const std::exception& error) {
    fail(kExitDataError, std::string("the plug-in failed: ") + error.what(), sink.lines() > 0);
  } catch (...) {
    fail(kExitDataError, "the plug-in failed with an unknown exception", sink.lines() > 0);
  }
  if (outcome.status == kExitSuccess && !sink.started()) {
    // The plug-in says nothing when it cannot open a file: the sink simply hears nothing.
    fail(kExitIoError, "cannot open: " + WhyUnreadable(file.path).value_or("unknown cause"), false);
  }
  return outcome;
}

}  // namespace

int RunInfo(const ModuleChoice& choice, Streams streams) {
  std::optional<PluginModule> module = LoadModule(choice, streams);
  if (!module) return kExitIoError;
  Plugin::IOblenBasedMIP& plugin = module->plugin();

  GUID id{};
  plugin.GetId(&id);
  std::vector<VersionField> fields = {
      {"name", Utf8OrPlaceholder(HostString(plugin.GetName()).Text())},
      {"identifier", GuidText(id)},
      {"format", Utf8OrPlaceholder(HostString(plugin.GetFormatName()).Text())},
      {"file filter", Utf8OrPlaceholder(HostString(plugin.GetFileFilter()).Text())},
      {"fixed number", std::to_string(plugin.QueryNumber())},
  };
  for (VersionField& field : ReadVersionRecord(module->path())) fields.push_back(std::move(field));
  fields.push_back({"module", DisplayPath(module->path())});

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
  std::optional<PluginModule> module = LoadModule(choice, streams);
  if (!module) return kExitIoError;
  int status = kExitSuccess;
  for (const std::string& argument : files) {
    std::optional<PathArgument> file = PathFromArgument(argument);
    if (!file) {
      Complain(streams, argument, "the path is not valid UTF-8");
      status = MoreSevere(status, kExitUsage);
      continue;
    }
    std::optional<FirstLines> lines = ReadFirstLines(file->path);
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
  std::optional<PluginModule> module = LoadModule(choice, streams);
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
  DumpStream output(*writer, options.encoding, streams.out);
  for (const PathArgument& file : files) {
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
