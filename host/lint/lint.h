#pragma once
// The lint engine: every place where a data file is read other than it looks, found before a
// host imports it. Each file is read twice, independently: once by the real plug-in, through
// its binary interface and a sink of our own, and once here, strictly, field by field. Every
// value the plug-in delivers is compared with what the field's text says.
//
// C++ API (library pellim_lint, include "host/lint/lint.h"):
//
//   Plugin::IOblenBasedMIP& plugin = ...;        // a loaded plug-in object, borrowed
//   struct Print : pellim_lint::FindingReceiver {
//     void Take(const pellim_lint::Finding& f) override { ... }  // in file order
//   } print;
//   pellim_lint::LintOptions options;            // all optional
//   options.max_per_rule = 100;                  // per file; the rest is only counted
//   options.interrupted = &flag;                 // std::atomic<bool>: stop at the next line
//   options.progress = &bar;                     // LintProgress: size, then positions
//   pellim_lint::LintOutcome outcome =
//       pellim_lint::LintFile(plugin, path, wide_path, print, options);
//
//   - path is the file for our own reading, wide_path the same file as the plug-in takes it
//     (UTF-16 on Windows, UTF-32 natively).
//   - outcome.problem is empty when the file was linted whole; otherwise it says why it could
//     not be (cannot open, cannot read, the plug-in failed) and outcome.unreadable is true
//     when the file itself could not be read. outcome.interrupted tells a stop by the flag.
//   - outcome.counts holds the findings per rule, shown or not.
//   - Finding: line (from 1), column (from 1, 0 where none applies), rule (an id from
//     Rules()), severity, message (plain words: what the plug-in reads) and text (the line,
//     shown safely: UTF-8 from code page 1251, control bytes as \xNN).
//   - Memory stays constant whatever the size of the file; findings are handed on as they
//     are found, in file order, one at a time, but on a thread the engine starts for the
//     rules (the import runs on the calling thread, our own reading of the file on a thread
//     of its own): a receiver that needs the caller's thread (Python's, say) collects them
//     and hands them on after LintFile returns. progress is called on the calling thread.
//     LintFile may be called on several threads at once, each with its own receiver; it
//     touches no global state. It throws only std::bad_alloc.
//   - A short line fails the plug-in's import; the rest of the file is then imported from a
//     temporary copy (in the system's temporary folder) with its short lines left empty, so
//     that every finding is reported.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace Plugin {
struct IOblenBasedMIP;
}

namespace pellim_lint {

enum class Severity {
  kError,    // the import fails or loses data
  kWarning,  // a value is read other than its text says
};
std::string_view SeverityName(Severity severity);

struct RuleInfo {
  std::string_view id;  // short, never changes
  Severity severity;
  std::string_view summary;  // one line, for help and documentation
};
// Every rule, in the order the documentation lists them.
std::span<const RuleInfo> Rules();

struct Finding {
  std::int64_t line = 0;
  std::int64_t column = 0;  // 0: the finding is about the whole line
  std::string_view rule;
  Severity severity = Severity::kError;
  std::string message;
  std::string text;
};

class FindingReceiver {
 public:
  virtual void Take(const Finding& finding) = 0;

 protected:
  ~FindingReceiver() = default;
};

class LintProgress {
 public:
  virtual void Start(std::int64_t size) = 0;
  virtual void Advance(std::int64_t position) = 0;

 protected:
  ~LintProgress() = default;
};

struct LintOptions {
  std::int64_t max_per_rule = -1;  // findings of one rule handed on per file; -1: all
  const std::atomic<bool>* interrupted = nullptr;
  LintProgress* progress = nullptr;
};

struct LintOutcome {
  std::map<std::string_view, std::int64_t> counts;  // rule id -> findings, shown or not
  std::string problem;                              // empty: the file was linted whole
  bool unreadable = false;                          // the problem is the file's, not its content
  bool interrupted = false;
  std::int64_t lines = 0;  // lines linted
};

LintOutcome LintFile(Plugin::IOblenBasedMIP& plugin, const std::filesystem::path& path,
                     const std::wstring& wide_path, FindingReceiver& receiver,
                     const LintOptions& options = {});

}  // namespace pellim_lint
