#include "cli/record_sink.h"

#include "cli/progress.h"
#include "host/record_codes.h"

namespace pellim_cli {

namespace {

// A record that is begun, on line, with nothing yet; the name keeps its room.
void Clear(Record& record, std::int64_t line) {
  record.line = line;
  record.code = '?';
  record.name.clear();
  record.value.reset();
  record.value_a.reset();
  record.value_b.reset();
  record.kind.reset();
}

}  // namespace

RecordSink::RecordSink(const std::atomic<bool>& interrupted, ImportProgress* progress,
                       RecordConsumer& consumer)
    : interrupted_(interrupted), progress_(progress), consumer_(consumer) {}

void RecordSink::UseNextRecord() {
  Record* next = consumer_.NextRecord();
  current_ = next != nullptr ? next : &own_;
}

void PELLIM_CALL RecordSink::SetSize(std::int32_t size) {
  started_ = true;
  consumer_.Start(size);
  UseNextRecord();
  if (progress_ != nullptr) progress_->Start(size);
}

void PELLIM_CALL RecordSink::SetPosition(std::int32_t position) {
  if (progress_ != nullptr) progress_->Advance(position);
}

void PELLIM_CALL RecordSink::Finish() {
  // The progress is not done yet: the output of the last records is, and the host says so.
  finished_ = true;
}

bool PELLIM_CALL RecordSink::CanContinue() {
  if (refused_) return false;
  if (interrupted_.load(std::memory_order_relaxed)) {
    cancelled_ = true;
    return false;
  }
  ++lines_;
  return true;
}

void PELLIM_CALL RecordSink::SetSourceName(const char*) {}
void PELLIM_CALL RecordSink::SetMode(std::int32_t) {}

void PELLIM_CALL RecordSink::BeginRecord() {
  // Every line begins a record, and G, I and K lines begin a second one; only what follows the
  // last beginning belongs to the record that EndRecord closes.
  Clear(*current_, lines_);
}

void PELLIM_CALL RecordSink::EndRecord() {
  if (current_->kind) {
    current_->code = Host::CodeOfKind(*current_->kind).value_or('?');
  } else if (current_->value) {
    current_->code = 'M';
  }
  if (!refused_) {
    if (!consumer_.Take(*current_)) refused_ = true;
    UseNextRecord();
  }
  Clear(*current_, lines_);
}

void PELLIM_CALL RecordSink::SetName(const char* name) {
  // Every line begins with an empty name, which needs neither a length nor a copy.
  if (name == nullptr || name[0] == '\0') {
    current_->name.clear();
    return;
  }
  // A record's name is a few bytes: counted here rather than by a call into the C runtime.
  std::size_t length = 1;
  while (name[length] != '\0') ++length;
  current_->name.assign(name, length);
}
void PELLIM_CALL RecordSink::SetValue(double value) { current_->value = value; }
void PELLIM_CALL RecordSink::SetValueA(double value) { current_->value_a = value; }
void PELLIM_CALL RecordSink::SetValueB(double value) { current_->value_b = value; }
void PELLIM_CALL RecordSink::SetKind(std::int32_t kind) { current_->kind = kind; }

}  // namespace pellim_cli
