#pragma once
// The record reader: one line of the data file, without its line feed, into the sink.
//
// Columns of a line, counted from 1:
//   M        code 1, name 2-7, value 8-18
//   G, I, K  code 1, name 2-7, first value 8-18, second value 19-29; kind 1, 2, 3
// Every other line holds no record and makes no call.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "abi/import_sink.h"
#include "text/text_operations.h"

// The columns of a line that the reader looks at; whatever follows them makes no difference.
inline constexpr std::size_t kRecordColumns = 29;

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

namespace RecordFields {

// The record's trimmed name, zero-terminated for the sink.
class Name {
 public:
  explicit Name(std::string_view line);
  const char* c_str() const { return text_; }

 private:
  char text_[8];
};

// The number of the value field that starts at pos, read with point as the decimal point.
double Value(std::string_view line, std::size_t pos, DecimalPoint point);
inline constexpr std::size_t kFirstValuePos = 7, kSecondValuePos = 18;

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

}  // namespace RecordFields

// ReadRecord into a sink of any class with IImportSink's operations: the driver's line loop
// calls a sink it knows the class of without a virtual call of its own in between. The driver
// takes the decimal point once for all the lines of an import.
template <class Sink>
void ReadRecordInto(std::string_view line, Sink& sink, DecimalPoint point) {
  using namespace RecordFields;
  if (line.empty()) return;
  const char code = line[0];
  if (code == 'M') {
    sink.SetName(Name(line).c_str());
    sink.SetValue(Value(line, kFirstValuePos, point));
    sink.EndRecord();
    return;
  }
  const std::int32_t kind = KindOf(code);
  if (kind == 0) return;
  sink.BeginRecord();
  sink.SetName(Name(line).c_str());
  // The host takes the second value first.
  sink.SetValueB(Value(line, kSecondValuePos, point));
  sink.SetValueA(Value(line, kFirstValuePos, point));
  sink.SetKind(kind);
  sink.EndRecord();
}
