#pragma once
// The lint's sink and one import of the plug-in into it. The sink keeps what the plug-in
// delivers for each line in the line pipeline, where the rules find it beside our own reading.

#include <cstdint>
#include <filesystem>
#include <string>

#include "abi/import_sink.h"
#include "abi/interfaces.h"
#include "host/lint/line_pipeline.h"
#include "host/lint/lint.h"

namespace pellim_lint {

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

// Imports `file`, named to the plug-in by `wide_path`, into the sink. A failure other than a
// short line is written into the outcome; running out of memory is thrown again.
PassEnd ImportPass(Plugin::IOblenBasedMIP& plugin, const std::wstring& wide_path,
                   const std::filesystem::path& file, LintSink& sink, LintOutcome& outcome);

}  // namespace pellim_lint
