#include "import/record_reader.h"

#include <cstdint>
#include <cstring>

#include "text/short_field.h"
#include "text/text_operations.h"

namespace RecordFields {
namespace {

// Fields are views into the line: cutting, trimming and reading them copies nothing but the
// name, which the sink takes zero-terminated.
constexpr std::size_t kNamePos = 1, kNameLength = 6;
constexpr std::size_t kValueLength = 11;
static_assert(kSecondValuePos + kValueLength == kRecordColumns);
static_assert(kNameLength < sizeof(Name));

// Up to length characters of the line from pos on; a field that starts past the line's end
// is the import's failure, not an empty field.
std::string_view Field(std::string_view line, std::size_t pos, std::size_t length) {
  if (pos > line.size()) throw ShortLineError();
  return line.substr(pos, length);
}

}  // namespace

Name::Name(std::string_view line) {
  // Trimmed as TrimSpaces trims, in one word that then holds the name and the zeros after
  // it, the terminator among them.
  const std::string_view field = Field(line, kNamePos, kNameLength);
  const std::uint64_t word = LoadShortField(field.data(), field.size());
  const UnblankedSpan kept = UnblankedSpanOf(word, field.size());
  const std::uint64_t name =
      (word >> (8 * kept.first)) & ((std::uint64_t{1} << (8 * kept.length)) - 1);
  std::memcpy(text_, &name, sizeof name);
}

double Value(std::string_view line, std::size_t pos, DecimalPoint point) {
  return ReadNumber(Field(line, pos, kValueLength), point);
}

}  // namespace RecordFields

ShortLineError::ShortLineError()
    : std::out_of_range(
          "the line is too short for its record (M needs 7 characters, G, I and K need 18)") {}

void ReadRecord(std::string_view line, IImportSink* sink) {
  ReadRecordInto(line, *sink, DecimalPoint::OfCurrentLocale());
}
