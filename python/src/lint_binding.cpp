#include "python/src/lint_binding.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/lint/lint.h"
#include "python/src/interpreter_access.h"

namespace py = pybind11;

namespace pellim_python {

namespace {

// The findings of one lint, collected as the engine hands them on (on its rules' thread, one at
// a time) and made Python objects after it returns.
class CollectedFindings final : public pellim_lint::FindingReceiver {
 public:
  void Take(const pellim_lint::Finding& finding) override {
    lines.push_back(finding.line);
    columns.push_back(finding.column);
    rules.emplace_back(finding.rule);
    severities.emplace_back(pellim_lint::SeverityName(finding.severity));
    messages.push_back(finding.message);
    texts.push_back(finding.text);
  }
  std::vector<std::int64_t> lines, columns;
  std::vector<std::string> rules, severities, messages, texts;
};

// The lint's progress on the calling thread: every few milliseconds it takes the interpreter's
// lock to look for Ctrl-C (on the main thread only, where signals are handled).
class SignalWatch final : public pellim_lint::LintProgress {
 public:
  SignalWatch(bool main_thread, std::atomic<bool>& interrupted)
      : main_thread_(main_thread), interrupted_(interrupted) {}
  void Start(std::int64_t) override {}
  void Advance(std::int64_t) override {
    if (!main_thread_ || pending_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(50)) return;
    last_ = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      pending_.emplace();
      interrupted_.store(true);
    }
  }
  std::optional<py::error_already_set>& pending() { return pending_; }

 private:
  bool main_thread_;
  std::atomic<bool>& interrupted_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::optional<py::error_already_set> pending_;
};

}  // namespace

py::dict LintOne(const PluginLibrary& library, const py::str& path_text, std::int64_t max_per_rule,
                 Cancellation* cancel) {
  const std::wstring wide = WidePath(path_text);
  const py::bytes native =
      py::reinterpret_steal<py::bytes>(PyUnicode_EncodeFSDefault(path_text.ptr()));
  if (!native) throw py::error_already_set();
  const std::filesystem::path path{std::string(native)};
  const bool main_thread = OnMainThread();
  // Another thread's failure (read through cancel) or Ctrl-C here stops the lint; Ctrl-C sets
  // the shared flag, so that the other lints stop too.
  std::atomic<bool> own_flag{false};
  std::atomic<bool>& stop = cancel != nullptr ? cancel->flag : own_flag;
  SignalWatch watch(main_thread, stop);
  CollectedFindings findings;
  pellim_lint::LintOptions options;
  options.max_per_rule = max_per_rule;
  options.interrupted = &stop;
  options.progress = &watch;
  pellim_lint::LintOutcome outcome;
  {
    py::gil_scoped_release unlocked;
    outcome = pellim_lint::LintFile(library.plugin(), path, wide, findings, options);
  }
  if (watch.pending()) throw std::move(*watch.pending());
  // A Ctrl-C after the import's last line, while the rules caught up, is this call's too.
  if (main_thread && PyErr_CheckSignals() != 0) throw py::error_already_set();
  py::dict result;
  result["line"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(findings.lines.size()),
                                             findings.lines.data());
  result["column"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(findings.columns.size()),
                                               findings.columns.data());
  result["rule"] = findings.rules;
  result["severity"] = findings.severities;
  result["message"] = findings.messages;
  result["text"] = findings.texts;
  result["problem"] = outcome.problem;
  result["unreadable"] = outcome.unreadable;
  result["interrupted"] = outcome.interrupted;
  return result;
}

}  // namespace pellim_python
