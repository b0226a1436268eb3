// ParseNumber, as the host's own tools read a number field: '.' and ',' rewritten in place to
// the runtime's decimal point, then the value atof gives. It runs once or twice per record, so
// the common short decimal field is read by the plain reader of text/number/, without
// allocating; every other form goes to the readers after it, atof last.

#include "text/number/decimal_point.h"
#include "text/number/plain_decimal.h"
#include "text/number/rewritten_field.h"
#include "text/text_operations.h"

double ParseNumber(std::string& s) {
  const Text::DecimalPoint point = Text::DecimalPoint::OfCurrentLocale();
  Text::Number::RewriteSeparators(s, point.first());
  if (point.is_separator()) {
    if (double value; Text::Number::ReadPlainDecimal(s.data(), s.size(), value)) return value;
  }
  return Text::Number::ReadRewritten(s, point);
}
