#pragma once
// The record reader: one line of the data file, without its line feed, into the sink.
//
// Columns of a line, counted from 1:
//   M        code 1, name 2-7, value 8-18
//   G, I, K  code 1, name 2-7, first value 8-18, second value 19-29; kind 1, 2, 3
// Every other line holds no record and makes no call.

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "abi/import_sink.h"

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
// throws ShortLineError (a std::out_of_range) with the calls before it made.
void ReadRecord(std::string_view line, IImportSink* sink);
