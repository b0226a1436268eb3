#include "text/number/rewritten_field.h"

#include <cstdlib>

#include "text/number/short_decimal.h"

namespace Text::Number {

void RewriteSeparators(std::string& s, char point) {
  // Written without a branch per byte, so the compiler can rewrite a whole field at once.
  for (char& c : s) c = (c == '.' || c == ',') ? point : c;
}

double ReadRewritten(const std::string& s, Text::DecimalPoint point) {
  if (point.is_one_byte()) {
    if (const auto value = ReadShortDecimal(s.data(), s.data() + s.size(), point.first())) {
      return *value;
    }
  }
  return std::atof(s.c_str());
}

}  // namespace Text::Number
