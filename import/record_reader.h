#pragma once
// The record reader: one line of the data file, without its line feed, into the sink. The
// columns it cuts are import/record_layout.h's; every line whose code is not M, G, I or K holds
// no record and makes no call.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "abi/import_sink.h"
#include "import/record_layout.h"
#include "text/number_reading.h"

namespace Import {

// A line too short for a field of its record. The driver, which knows the line's number, turns
// it into the std::out_of_range the host receives; being a type of its own keeps an
// out_of_range that the sink throws apart from it.
class ShortLineError : public std::out_of_range {
 public:
  ShortLineError();
};

// An "M" line completes the record that the driver began for it: SetName, SetValue, EndRecord.
// A "G", "I" or "K" line begins one of its own: BeginRecord, SetName, SetValueB, SetValueA,
// SetKind, EndRecord. Each field is cut when its call comes, so a line too short for a field
// throws ShortLineError (a std::out_of_range) with the calls before it made. Numbers are read
// with the runtime's decimal point as it is at the call.
void ReadRecord(std::string_view line, IImportSink* sink);

// The record's trimmed name, zero-terminated for the sink.
class RecordName {
 public:
  explicit RecordName(std::string_view line);
  const char* c_str() const { return text_; }

 private:
  char text_[8];
};

// The number of the value field of the line, read with point as the decimal point.
double ReadValueField(std::string_view line, RecordLayout::Field field, Text::DecimalPoint point);

// Kind of a record with two values, 0 for a code that has none.
constexpr std::int32_t KindOf(char code) {
  switch (code) {
    case 'G':
      return 1;
    case 'I':
      return 2;
    case 'K':
      return 3;
    default:
      return 0;
  }
}

// ReadRecord into a sink of any class with IImportSink's operations: the driver's line loop
// calls a sink it knows the class of without a virtual call of its own in between. The driver
// takes the decimal point once for all the lines of an import.
template <class Sink>
void ReadRecordInto(std::string_view line, Sink& sink, Text::DecimalPoint point) {
  using RecordLayout::kValue, RecordLayout::kValueB;
  if (line.empty()) return;
  const char code = line[0];
  if (code == 'M') {
    sink.SetName(RecordName(line).c_str());
    sink.SetValue(ReadValueField(line, kValue, point));
    sink.EndRecord();
    return;
  }
  const std::int32_t kind = KindOf(code);
  if (kind == 0) return;
  sink.BeginRecord();
  sink.SetName(RecordName(line).c_str());
  // The host takes the second value first.
  sink.SetValueB(ReadValueField(line, kValueB, point));
  sink.SetValueA(ReadValueField(line, kValue, point));
  sink.SetKind(kind);
  sink.EndRecord();
}

}  // namespace Import
