#pragma once
// A host's import sink for tests: every call becomes a short text event, so a test compares
// the whole call sequence and a failure shows the first call that differs.
//   SetSize 3 | SetPosition 2 | Finish | CanContinue -> true | SetSourceName "data"
//   SetMode 0 | BeginRecord | EndRecord | SetName "ab" | SetValue 12.5 | SetValueA 1
//   SetValueB 0 | SetKind 1
// Numbers are written in their shortest exact form; name bytes outside printable ASCII as \xNN.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/import_sink.h"

// What the recording sink throws when told to fail at an event.
struct SinkFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class RecordingSink : public IImportSink {
 public:
  std::vector<std::string> events;

  // CanContinue answers false at its n-th call (counted from 1) and true otherwise.
  void StopAtCanContinue(int n) { stop_at_ = n; }
  // The first call that records exactly this event throws SinkFailure after recording it.
  void ThrowAt(std::string event) { throw_at_ = std::move(event); }
  // The n-th call (counted from 1) throws SinkFailure "sink failed at call n" after recording
  // its event.
  void ThrowAtCall(int n) { throw_at_call_ = n; }

  void PELLIM_CALL SetSize(std::int32_t size) override {
    Record("SetSize " + std::to_string(size));
  }
  void PELLIM_CALL SetPosition(std::int32_t position) override {
    Record("SetPosition " + std::to_string(position));
  }
  void PELLIM_CALL Finish() override { Record("Finish"); }
  bool PELLIM_CALL CanContinue() override {
    const bool go_on = ++can_continue_calls_ != stop_at_;
    Record(go_on ? "CanContinue -> true" : "CanContinue -> false");
    return go_on;
  }
  void PELLIM_CALL SetSourceName(const char* name) override {
    Record("SetSourceName " + Quoted(name));
  }
  void PELLIM_CALL SetMode(std::int32_t mode) override {
    Record("SetMode " + std::to_string(mode));
  }
  void PELLIM_CALL BeginRecord() override { Record("BeginRecord"); }
  void PELLIM_CALL EndRecord() override { Record("EndRecord"); }
  void PELLIM_CALL SetName(const char* name) override { Record("SetName " + Quoted(name)); }
  void PELLIM_CALL SetValue(double value) override { Record("SetValue " + Number(value)); }
  void PELLIM_CALL SetValueA(double value) override { Record("SetValueA " + Number(value)); }
  void PELLIM_CALL SetValueB(double value) override { Record("SetValueB " + Number(value)); }
  void PELLIM_CALL SetKind(std::int32_t kind) override {
    Record("SetKind " + std::to_string(kind));
  }

 private:
  void Record(std::string event) {
    events.push_back(std::move(event));
    if (!throw_at_.empty() && events.back() == throw_at_) {
      throw_at_.clear();
      throw SinkFailure("sink failed at " + events.back());
    }
    if (static_cast<int>(events.size()) == throw_at_call_) {
      throw SinkFailure("sink failed at call " + std::to_string(throw_at_call_));
    }
  }

  static std::string Quoted(const char* text) {
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
        out += *p;
      } else {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
      }
    }
    return out + "\"";
  }

  static std::string Number(double value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
  }

  int stop_at_ = 0;
  int can_continue_calls_ = 0;
  std::string throw_at_;
  int throw_at_call_ = 0;
};
