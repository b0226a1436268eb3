#include "import/record_reader.h"

#include <cstdint>
#include <cstring>

#include "text/short_field.h"

namespace Import {
namespace {

// Fields are views into the line: cutting, trimming and reading them copies nothing but the
// name, which the sink takes zero-terminated.
static_assert(RecordLayout::kName.length < sizeof(RecordName));
static_assert(RecordLayout::kShortestOneValueLine == 7 && RecordLayout::kShortestTwoValueLine == 18,
              "ShortLineError's text names the shortest lines");

// Up to the field's length of characters of the line from its position on; a field that starts
// past the line's end is the import's failure, not an empty field.
std::string_view Cut(std::string_view line, RecordLayout::Field field) {
  if (field.position > line.size()) throw ShortLineError();
  return line.substr(field.position, field.length);
}

}  // namespace

RecordName::RecordName(std::string_view line) {
  // Trimmed as TrimSpaces trims, in one word that then holds the name and the zeros after
  // it, the terminator among them.
  const std::string_view field = Cut(line, RecordLayout::kName);
  const std::uint64_t word = LoadShortField(field.data(), field.size());
  const UnblankedSpan kept = UnblankedSpanOf(word, field.size());
  const std::uint64_t name =
      (word >> (8 * kept.first)) & ((std::uint64_t{1} << (8 * kept.length)) - 1);
  std::memcpy(text_, &name, sizeof name);
}

double ReadValueField(std::string_view line, RecordLayout::Field field, Text::DecimalPoint point) {
  return Text::ReadNumberAsWritten(Cut(line, field), point);
}

ShortLineError::ShortLineError()
    : std::out_of_range(
          "the line is too short for its record (M needs 7 characters, G, I and K need 18)") {}

void ReadRecord(std::string_view line, IImportSink* sink) {
  ReadRecordInto(line, *sink, Text::DecimalPoint::OfCurrentLocale());
}

}  // namespace Import
