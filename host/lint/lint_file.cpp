// The lint of one file: the plug-in imports it into a sink of ours, and at every line the sink
// holds what the plug-in delivered for the line before while our own reading moves to the same
// line; the rules then see both. A short line fails the plug-in's import, so the rest of the
// file, its short lines blanked, is imported again from a copy, and the lint goes on there.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>

#include "abi/call_plugin.h"
#include "abi/import_sink.h"
#include "abi/interfaces.h"
#include "host/import_failure.h"
#include "host/lint/data_file_lines.h"
#include "host/lint/line_block_reader.h"
#include "host/lint/line_pipeline.h"
#include "host/lint/line_rules.h"
#include "host/lint/lint.h"
#include "host/lint/shown_text.h"
#include "host/plugin_path.h"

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

LineFacts FactsOf(const DataFileLines& lines) {
  LineFacts facts;
  facts.number = lines.number();
  facts.text = lines.text();
  facts.length = lines.length();
  facts.lone_cr_column = lines.lone_cr_column();
  facts.after_byte_order_mark = lines.number() == 1 && lines.began_with_bom();
  return facts;
}

bool IsShortRecord(std::string_view text, std::int64_t length) {
  if (text.empty()) return false;
  if (text[0] == 'M') return length < 7;
  if (text[0] == 'G' || text[0] == 'I' || text[0] == 'K') return length < 18;
  return false;
}

// The sink: it keeps what the plug-in delivers for the current line in the pipeline's next
// place, and commits it when the next line comes or the import ends. It does nothing else, for
// it runs on the import's thread, which bounds the lint's speed: our own reading of the file
// and the rules run on threads of their own.
class LintSink final : public IImportSink {
 public:
  LintSink(LinePipeline& pipeline, const LintOptions& options)
      : pipeline_(pipeline), options_(options) {}

  void PELLIM_CALL SetSize(std::int32_t size) override {
    started_ = true;
    if (options_.progress != nullptr) options_.progress->Start(size);
  }
  void PELLIM_CALL SetPosition(std::int32_t position) override {
    if (options_.progress != nullptr) options_.progress->Advance(position);
  }
  void PELLIM_CALL Finish() override { CloseLine(false); }
  bool PELLIM_CALL CanContinue() override {
    CloseLine(false);
    if (options_.interrupted != nullptr && options_.interrupted->load(std::memory_order_relaxed)) {
      interrupted_ = true;
      return false;
    }
    line_ = &pipeline_.Next();
    return true;
  }
  void PELLIM_CALL SetSourceName(const char*) override {}
  void PELLIM_CALL SetMode(std::int32_t) override {}
  // Only what follows the last beginning belongs to the record that EndRecord ends.
  void PELLIM_CALL BeginRecord() override {
    if (line_ == nullptr) return;
    line_->flags = 0;
    line_->name_length = 0;
  }
  void PELLIM_CALL EndRecord() override { Set(LineReading::kRecord); }
  void PELLIM_CALL SetName(const char* name) override {
    LineReading* const line = line_;  // held here: the name's bytes might alias line_
    if (line == nullptr) return;
    // A record's name is six bytes at most; the per-line name may be longer and is not read,
    // and a longer record name, cut here, still differs from the field's.
    std::size_t length = 0;
    if (name != nullptr) {
      while (length < LineReading::kNameRoom && name[length] != '\0') {
        line->name[length] = name[length];
        ++length;
      }
    }
    line->name_length = static_cast<std::uint8_t>(length);
  }
  void PELLIM_CALL SetValue(double value) override {
    if (Set(LineReading::kValue)) line_->value_or_a = value;
  }
  void PELLIM_CALL SetValueA(double value) override {
    if (Set(LineReading::kValueA)) line_->value_or_a = value;
  }
  void PELLIM_CALL SetValueB(double value) override {
    if (Set(LineReading::kValueB)) line_->value_b = value;
  }
  void PELLIM_CALL SetKind(std::int32_t kind) override {
    if (Set(LineReading::kKind)) line_->kind = kind;
  }

  // The line in hand goes to the rules, failed if the import failed on it.
  void CloseLine(bool failed) {
    if (line_ == nullptr) return;
    if (failed) line_->flags |= LineReading::kFailed;
    line_ = nullptr;
    pipeline_.Commit();
  }

  bool started() const { return started_; }
  bool interrupted() const { return interrupted_; }

 private:
  bool Set(std::uint8_t flag) {
    if (line_ == nullptr) return false;
    line_->flags |= flag;
    return true;
  }

  LinePipeline& pipeline_;
  const LintOptions& options_;
  LineReading* line_ = nullptr;
  bool started_ = false;
  bool interrupted_ = false;
};

// How the import of one pass ended.
enum class PassEnd { kWhole, kShortLine, kFailed };

PassEnd ImportPass(Plugin::IOblenBasedMIP& plugin, const std::wstring& wide_path,
                   const std::filesystem::path& file, LintSink& sink, LintOutcome& outcome) {
  std::exception_ptr failure;
  try {
    const Host::PluginPath path(wide_path, file);
    Plugin::CallPlugin([&] { plugin.Import(path.c_str(), &sink); });
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) return PassEnd::kWhole;
  const Host::ImportFailure what = Host::ClassifyImportFailure(failure);
  using Host::ImportFailureClass;
  switch (what.kind) {
    case ImportFailureClass::kShortLine:
      sink.CloseLine(true);
      return PassEnd::kShortLine;
    case ImportFailureClass::kNoMemory:
      throw std::bad_alloc();
    case ImportFailureClass::kCannotOpen:
      outcome.problem = "cannot open: " + what.detail;
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kReadError:
      outcome.problem = "cannot read: " + what.detail;
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kPathOutsideCodePage:
      outcome.problem =
          "the path holds a character outside code page 1251, which the plug-in cannot take";
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kPathTooLong:
      outcome.problem = "the file name is too long for the plug-in (256 bytes or more)";
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kFileTooLarge:
      outcome.problem = "the file is too large for the plug-in: " + what.text;
      outcome.unreadable = true;
      break;
    case ImportFailureClass::kOther:
      outcome.problem = "the plug-in failed: " + what.text;
      break;
  }
  return PassEnd::kFailed;
}

std::wstring WidePath(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  // The temporary folder's path, as the plug-in narrows it back byte for byte.
  const std::string bytes = path.string();
  return std::wstring(bytes.begin(), bytes.end());
#endif
}

// The rest of the data file after line `after`, as a copy the plug-in can import without
// failing: every short record line is left empty, so it keeps its place and yields nothing.
class RestCopy {
 public:
  RestCopy(const std::filesystem::path& source, std::int64_t after) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("pellim-lint-" + std::to_string(random()) + std::to_string(random()) + ".M");
#ifdef _WIN32
    std::FILE* out = _wfopen(path_.c_str(), L"wb");
#else
    std::FILE* out = std::fopen(path_.c_str(), "wb");
#endif
    if (out == nullptr) {
      problem_ = "cannot write a copy of the file's rest to the temporary folder: " +
                 std::string(std::strerror(errno));
      return;
    }
    DataFileLines lines(source);
    while (lines.number() < after && lines.Next()) {
    }
    while (lines.Next()) {
      if (!IsShortRecord(lines.text(), lines.length())) {
        std::fwrite(lines.text().data(), 1, lines.text().size(), out);
      }
      std::fputc('\n', out);
    }
    if (std::fclose(out) != 0 || lines.read_failed()) {
      problem_ = "cannot write a copy of the file's rest to the temporary folder";
    }
  }
  ~RestCopy() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  RestCopy(const RestCopy&) = delete;
  RestCopy& operator=(const RestCopy&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path path_;
  std::string problem_;
};

// The file-wide findings of its first lines: the byte-order mark and the format check.
void CheckStart(Plugin::IOblenBasedMIP& plugin, const std::filesystem::path& path,
                Reporter& reporter) {
  DataFileLines lines(path);
  if (!lines.Next()) return;  // an empty file holds no record and is no finding
  // Copies: the reading moves on to the second line, and the findings show these.
  const std::string first(lines.text());
  LineFacts first_facts = FactsOf(lines);
  first_facts.text = first;
  if (lines.began_with_bom()) {
    reporter.Report("byte-order-mark", first_facts, 1,
                    "the file begins with a UTF-8 byte-order mark (EF BB BF): line 1 does not "
                    "begin with its record code, and its record is passed over");
  }
  std::string second;
  LineFacts second_facts;
  if (lines.Next()) {
    second = lines.text();
    second_facts = FactsOf(lines);
    second_facts.text = second;
  } else {
    second_facts.number = 2;
  }
  const bool matches =
      Plugin::CallPlugin([&] { return plugin.CheckFormat(first.c_str(), second.c_str()); });
  if (matches) return;
  auto accepted = [](const std::string& line) {
    return !line.empty() && std::string_view("GIKMF").find(line[0]) != std::string_view::npos;
  };
  const bool first_fails = !accepted(first);
  const LineFacts& where = first_fails ? first_facts : second_facts;
  const std::string& line = first_fails ? first : second;
  reporter.Report("not-of-format", where, 1,
                  line.empty() ? "the format check fails: the line is missing or empty, so a "
                                 "host refuses the whole file"
                               : "the format check fails: the line begins with \"" +
                                     ShownText(line.substr(0, 1)) +
                                     "\", none of M, G, I, K and F, so a host refuses the "
                                     "whole file");
}

void CheckEnd(const DataFileLines& lines, Reporter& reporter) {
  const std::optional<TextEnd>& end = lines.early_end();
  if (!end) return;
  LineFacts facts;
  facts.number = end->line;
  // The line it ends is the one shown; when the byte begins a line, that line shows empty.
  if (end->line == lines.number()) facts = FactsOf(lines);
  facts.number = end->line;
  const std::string byte = end->byte == 0 ? "a zero byte" : "a Ctrl-Z (0x1A)";
  reporter.Report("early-end", facts, end->column,
                  byte + " ends the text here: the import reads nothing after it, and " +
                      std::to_string(end->lines_lost) +
                      (end->lines_lost == 1 ? " line is" : " lines are") + " not read");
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
