#include "python/src/columnar_sink.h"

namespace pellim_python {

ColumnarSink::ColumnarSink(Columns& columns, const std::atomic<bool>* cancel, Check check)
    : columns_(columns), cancel_(cancel), check_(std::move(check)) {}

void PELLIM_CALL ColumnarSink::SetSize(std::int32_t size) { size_ = size; }
void PELLIM_CALL ColumnarSink::SetPosition(std::int32_t position) { position_ = position; }
void PELLIM_CALL ColumnarSink::Finish() { finished_ = true; }

bool PELLIM_CALL ColumnarSink::CanContinue() {
  if (undecodable_line_ || stopped_) return false;
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
    cancelled_ = true;
    return false;
  }
  if (check_ && lines_ % kCheckInterval == 0 && lines_ > 0 && !check_(position_)) {
    stopped_ = true;
    return false;
  }
  ++lines_;
  return true;
}

void PELLIM_CALL ColumnarSink::SetSourceName(const char*) {}
void PELLIM_CALL ColumnarSink::SetMode(std::int32_t) {}

void PELLIM_CALL ColumnarSink::BeginRecord() {
  // Every line begins a record and G, I and K lines begin a second one: only what follows the
  // last beginning belongs to the record that EndRecord closes.
  name_.clear();
  value_ = value_a_ = value_b_ = kAbsent;
  has_value_ = false;
  kind_ = 0;
}

void PELLIM_CALL ColumnarSink::EndRecord() {
  if (undecodable_line_) return;
  const std::int32_t name = columns_.names.Find(name_);
  if (columns_.names.undecodable(name)) {
    undecodable_line_ = lines_;
    return;
  }
  std::int8_t code = -1;
  if (kind_ >= 1 && kind_ <= 3) {
    code = static_cast<std::int8_t>(kind_);  // G, I, K follow M in kCodes
  } else if (kind_ == 0 && has_value_) {
    code = 0;
  }
  columns_.line.push_back(lines_);
  columns_.code.push_back(code);
  columns_.name.push_back(name);
  columns_.value.push_back(value_);
  columns_.value_a.push_back(value_a_);
  columns_.value_b.push_back(value_b_);
  // A kind that does not fit the column's byte would be one no record code gives.
  columns_.kind.push_back(kind_ >= -128 && kind_ <= 127 ? static_cast<std::int8_t>(kind_) : 0);
  BeginRecord();
}

void PELLIM_CALL ColumnarSink::SetName(const char* name) { name_ = name != nullptr ? name : ""; }

void PELLIM_CALL ColumnarSink::SetValue(double value) {
  value_ = value;
  has_value_ = true;
}
void PELLIM_CALL ColumnarSink::SetValueA(double value) { value_a_ = value; }
void PELLIM_CALL ColumnarSink::SetValueB(double value) { value_b_ = value; }
void PELLIM_CALL ColumnarSink::SetKind(std::int32_t kind) { kind_ = kind; }

}  // namespace pellim_python
