#include "import/record_reader.h"

#include <cstdint>
#include <string>

#include "text/text_operations.h"

namespace {

// The fields fit the short-string buffer, so cutting them allocates nothing.
constexpr std::size_t kNamePos = 1, kNameLength = 6;
constexpr std::size_t kFirstValuePos = 7, kSecondValuePos = 18, kValueLength = 11;

// MidPart, with the failure the import reports: a field that starts past the line's end.
std::string Field(std::string_view line, std::size_t pos, std::size_t length) {
  if (pos > line.size()) throw ShortLineError();
  return MidPart(line, pos, length);
}

std::string Name(std::string_view line) {
  std::string name = Field(line, kNamePos, kNameLength);
  TrimSpaces(name);
  return name;
}

double Value(std::string_view line, std::size_t pos) {
  std::string field = Field(line, pos, kValueLength);
  return ParseNumber(field);
}

// Kind of a record with two values, 0 for a code that has none.
std::int32_t KindOf(const std::string& code) {
  if (code == "G") return 1;
  if (code == "I") return 2;
  if (code == "K") return 3;
  return 0;
}

}  // namespace

ShortLineError::ShortLineError()
    : std::out_of_range(
          "the line is too short for its record (M needs 7 characters, G, I and K need 18)") {}

void ReadRecord(std::string_view line, IImportSink* sink) {
  const std::string code = LeftPart(line, 1);
  if (code == "M") {
    sink->SetName(Name(line).c_str());
    std::string value = Field(line, kFirstValuePos, kValueLength);
    TrimSpaces(value);
    sink->SetValue(ParseNumber(value));
    sink->EndRecord();
    return;
  }
  const std::int32_t kind = KindOf(code);
  if (kind == 0) return;
  sink->BeginRecord();
  sink->SetName(Name(line).c_str());
  // The host takes the second value first.
  sink->SetValueB(Value(line, kSecondValuePos));
  sink->SetValueA(Value(line, kFirstValuePos));
  sink->SetKind(kind);
  sink->EndRecord();
}
