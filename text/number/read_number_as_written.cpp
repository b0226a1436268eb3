#include <string>

#include "text/number/plain_decimal.h"
#include "text/number/rewritten_field.h"
#include "text/number/right_aligned_field.h"
#include "text/number_reading.h"

namespace Text {
namespace {

// Every other form is rare in a data file: its copy, rewritten and read the third reader's
// way, as ParseNumber reads it now. The runtime's decimal point is asked afresh: atof obeys
// the one of the moment, whatever point the caller took before. Out of ReadNumberAsWritten,
// whose common path then sets up no string.
[[gnu::noinline]] double ReadCopy(std::string_view field) {
  const DecimalPoint point = DecimalPoint::OfCurrentLocale();
  std::string copy(field);
  Number::RewriteSeparators(copy, point.first());
  return Number::ReadRewritten(copy, point);
}

// A field that is not right-aligned, under a decimal point of '.' or ',': the second reader,
// else the copy. Out of ReadNumberAsWritten, whose common path then needs few registers and so
// saves few.
[[gnu::noinline]] double ReadOther(std::string_view field) {
  if (double value; Number::ReadPlainDecimal(field.data(), field.size(), value)) return value;
  return ReadCopy(field);
}

}  // namespace

double ReadNumberAsWritten(std::string_view field) {
  return ReadNumberAsWritten(field, DecimalPoint::OfCurrentLocale());
}

double ReadNumberAsWritten(std::string_view field, DecimalPoint point) {
  // The first two readers take either separator as it stands, so when they take the field
  // the rewritten copy that ParseNumber would read is never made; when they do not, they
  // would not take the rewritten copy either, and the copy goes straight to the third.
  if (!point.is_separator()) return ReadCopy(field);
  if (double value; Number::ReadRightAlignedField(field.data(), field.size(), value)) {
    return value;
  }
  return ReadOther(field);
}

}  // namespace Text
