// The lint of one file: the plug-in imports it into a sink of ours, and at every line the sink
// holds what the plug-in delivered for the line before while our own reading moves to the same
// line; the rules then see both. A short line fails the plug-in's import, so the rest of the
// file, its short lines blanked, is imported again from a copy, and the lint goes on there.

#include <cstring>
#include <memory>
#include <system_error>

#include "host/lint/data_file_lines.h"
#include "host/lint/line_block_reader.h"
#include "host/lint/line_pipeline.h"
#include "host/lint/line_rules.h"
#include "host/lint/lint.h"
#include "host/lint/lint_sink.h"
#include "host/lint/rest_copy.h"
#include "host/lint/shown_text.h"
#include "host/lint/start_and_end_checks.h"

namespace pellim_lint {

namespace {

Severity SeverityOf(std::string_view rule) {
  for (const RuleInfo& info : Rules()) {
    if (info.id == rule) return info.severity;
  }
  return Severity::kError;
}

// Counts every finding and hands on those within the limit per rule.
class Collector final : public Reporter {
 public:
  Collector(FindingReceiver& receiver, std::int64_t max_per_rule,
            std::map<std::string_view, std::int64_t>& counts)
      : receiver_(receiver), max_per_rule_(max_per_rule), counts_(counts) {}

  void Report(std::string_view rule, const LineFacts& line, std::int64_t column,
              std::string message) override {
    const std::int64_t count = ++counts_[rule];
    if (max_per_rule_ >= 0 && count > max_per_rule_) return;
    finding_.line = line.number;
    finding_.column = column;
    finding_.rule = rule;
    finding_.severity = SeverityOf(rule);
    finding_.message = std::move(message);
    finding_.text = ShownText(line.text);
    receiver_.Take(finding_);
  }

 private:
  FindingReceiver& receiver_;
  std::int64_t max_per_rule_;
  std::map<std::string_view, std::int64_t>& counts_;
  Finding finding_;
};

std::wstring WidePath(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  // The temporary folder's path, as the plug-in narrows it back byte for byte.
  const std::string bytes = path.string();
  return std::wstring(bytes.begin(), bytes.end());
#endif
}

// One import of the file or of its rest: our own reading of it on a thread of its own, the
// rules on theirs, the plug-in's import on the calling thread into the sink.
class Pass {
 public:
  Pass(const std::filesystem::path& path, std::int64_t skip, Reporter& reporter,
       const LintOptions& options)
      : ours_(path, skip), pipeline_(ours_, skip + 1, reporter), sink_(pipeline_, options) {}

  PassEnd Import(Plugin::IOblenBasedMIP& plugin, const std::wstring& wide_path,
                 const std::filesystem::path& file, LintOutcome& outcome) {
    const PassEnd end = ImportPass(plugin, wide_path, file, sink_, outcome);
    pipeline_.Drain();
    return end;
  }

  LineBlockReader& ours() { return ours_; }
  LinePipeline& pipeline() { return pipeline_; }
  const LintSink& sink() const { return sink_; }

 private:
  LineBlockReader ours_;
  LinePipeline pipeline_;
  LintSink sink_;
};

}  // namespace

LintOutcome LintFile(Plugin::IOblenBasedMIP& plugin, const std::filesystem::path& path,
                     const std::wstring& wide_path, FindingReceiver& receiver,
                     const LintOptions& options) {
  LintOutcome outcome;
  Collector collector(receiver, options.max_per_rule, outcome.counts);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    outcome.problem = "cannot open: is a folder, not a file";
    outcome.unreadable = true;
    return outcome;
  }
  {
    DataFileLines probe(path);
    if (!probe.open()) {
      outcome.problem = "cannot open: " + std::string(std::strerror(probe.errno_value()));
      outcome.unreadable = true;
      return outcome;
    }
  }
  CheckStart(plugin, path, collector);

  auto pass = std::make_unique<Pass>(path, 0, collector, options);
  PassEnd end = pass->Import(plugin, wide_path, path, outcome);
  if (end == PassEnd::kFailed) return outcome;
  if (end == PassEnd::kWhole && !pass->sink().started()) {
    outcome.problem = "cannot open: the plug-in could not open the file";
    outcome.unreadable = true;
    return outcome;
  }
  if (end == PassEnd::kShortLine) {
    const std::int64_t failed_line = pass->pipeline().last_line();
    pass.reset();
    RestCopy copy(path, failed_line);
    if (!copy.problem().empty()) {
      outcome.problem = copy.problem();
      return outcome;
    }
    pass = std::make_unique<Pass>(path, failed_line, collector, options);
    end = pass->Import(plugin, WidePath(copy.path()), copy.path(), outcome);
    if (end == PassEnd::kFailed) return outcome;
    if (end == PassEnd::kShortLine) {
      outcome.problem = "the plug-in failed on a line of the file's rest that is long enough";
      return outcome;
    }
  }
  outcome.lines = pass->pipeline().last_line();
  if (pass->sink().interrupted()) {
    outcome.interrupted = true;
    return outcome;
  }
  LineFacts undelivered;
  const bool reads_less = pass->pipeline().FirstUndelivered(undelivered);
  if (reads_less) {
    collector.Report("reading-differs", undelivered, 0,
                     "the plug-in reads no further than the line before this one");
  }
  // Our reading goes on to the file's end, for the checks of how the text ends.
  const DataFileLines& last = pass->ours().Finish();
  if (!reads_less && pass->pipeline().plugin_reads_more()) {
    LineFacts facts;
    facts.number = last.number() + 1;
    collector.Report("reading-differs", facts, 0, "the plug-in reads a line after the text's end");
  }
  if (last.read_failed()) {
    outcome.problem = "cannot read: the file could not be read to its end";
    outcome.unreadable = true;
  }
  CheckEnd(last, collector);
  outcome.lines = last.number();
  return outcome;
}

}  // namespace pellim_lint
