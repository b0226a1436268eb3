#include "cli/lint_command.h"

#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/messages.h"
#include "cli/path_argument.h"
#include "cli/progress.h"
#include "host/plugin_module.h"

namespace pellim_cli {

namespace {

// The progress bar under the lint's progress.
class BarProgress final : public pellim_lint::LintProgress {
 public:
  explicit BarProgress(TerminalProgressBar& bar) : bar_(bar) {}
  void Start(std::int64_t size) override { bar_.Start(size); }
  void Advance(std::int64_t position) override { bar_.Advance(position); }

 private:
  TerminalProgressBar& bar_;
};

// Writes each finding as it comes, through a buffer that the terminal sees at once.
class FindingPrinter final : public pellim_lint::FindingReceiver {
 public:
  FindingPrinter(FindingWriter& writer, std::FILE* out) : writer_(writer), out_(out) {}
  void BeginFile(std::string file) { file_ = std::move(file); }
  void Take(const pellim_lint::Finding& finding) override {
    Write(out_, writer_.Write(file_, finding));
  }

 private:
  FindingWriter& writer_;
  std::FILE* out_;
  std::string file_;
};

std::string Summary(const std::map<std::string_view, std::int64_t>& counts,
                    std::int64_t max_per_rule, std::int64_t files) {
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
  std::size_t width = 0;
  for (const pellim_lint::RuleInfo& rule : pellim_lint::Rules()) {
    const auto found = counts.find(rule.id);
    if (found == counts.end()) continue;
    (rule.severity == pellim_lint::Severity::kError ? errors : warnings) += found->second;
    width = std::max(width, rule.id.size());
  }
  auto plural = [](std::int64_t count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
  };
  std::string text = "pellim lint: " + plural(errors + warnings, "finding") + " in " +
                     plural(files, "file") + " (" + plural(errors, "error") + ", " +
                     plural(warnings, "warning") + ")\n";
  for (const pellim_lint::RuleInfo& rule : pellim_lint::Rules()) {
    const auto found = counts.find(rule.id);
    if (found == counts.end()) continue;
    text += "  " + std::string(rule.id) + std::string(width - rule.id.size() + 2, ' ') +
            std::to_string(found->second) + " " +
            std::string(pellim_lint::SeverityName(rule.severity));
    if (max_per_rule >= 0 && found->second > max_per_rule) {
      text += " (" + std::to_string(max_per_rule) + " per file shown)";
    }
    text += '\n';
  }
  return text;
}

}  // namespace

int RunLint(const ModuleChoice& choice, const LintCommandOptions& options, Streams streams) {
  std::optional<Host::LoadedPlugin> module = LoadModule(choice, streams);
  if (!module) return kExitIoError;
  std::vector<PathArgument> files;
  for (const std::string& argument : options.files) {
    std::optional<PathArgument> file = PathFromArgument(argument);
    if (!file) {
      Complain(streams, argument, "the path is not valid UTF-8");
      return kExitUsage;
    }
    files.push_back(std::move(*file));
  }

  std::unique_ptr<FindingWriter> writer = MakeFindingWriter(options.format);
  Write(streams.out, writer->Begin());
  FindingPrinter printer(*writer, streams.out);
  std::map<std::string_view, std::int64_t> counts;
  int status = kExitSuccess;
  std::int64_t files_linted = 0;
  for (const PathArgument& file : files) {
    std::unique_ptr<TerminalProgressBar> bar;
    std::unique_ptr<BarProgress> progress;
    if (options.progress) {
      bar = std::make_unique<TerminalProgressBar>(streams.err, file.display);
      progress = std::make_unique<BarProgress>(*bar);
    }
    pellim_lint::LintOptions lint_options;
    lint_options.max_per_rule = options.max_per_rule;
    lint_options.interrupted = &InterruptFlag();
    lint_options.progress = progress.get();
    printer.BeginFile(file.display);
    const pellim_lint::LintOutcome outcome =
        pellim_lint::LintFile(module->plugin(), file.path, file.wide, printer, lint_options);
    std::fflush(streams.out);
    if (bar) bar->Done();
    for (const auto& [rule, count] : outcome.counts) counts[rule] += count;
    if (!outcome.counts.empty()) status = MoreSevere(status, kExitNotOfFormat);
    if (!outcome.problem.empty()) {
      Complain(streams, file.display, outcome.problem);
      status = MoreSevere(status, outcome.unreadable ? kExitIoError : kExitDataError);
    } else {
      ++files_linted;
    }
    if (outcome.interrupted || InterruptFlag().load()) {
      Complain(streams, file.display,
               "interrupted after line " + std::to_string(outcome.lines) +
                   "; the findings up to it are written");
      Write(streams.err, Summary(counts, options.max_per_rule, files_linted));
      return kExitInterrupted;
    }
  }
  std::fflush(streams.out);
  Write(streams.err, Summary(counts, options.max_per_rule, files_linted));
  if (std::ferror(streams.out)) {
    Complain(streams, "", "cannot write the output");
    return MoreSevere(status, kExitIoError);
  }
  return status;
}

}  // namespace pellim_cli
