#pragma once
// A number field as ParseNumber reads it: its '.' and ',' rewritten to the runtime's decimal
// point, then read by the third reader (text/number/short_decimal.h), else by atof.

#include <string>

#include "text/number/decimal_point.h"

namespace Text::Number {

// Every '.' and ',' of s becomes point.
void RewriteSeparators(std::string& s, char point);

// The value of s, already rewritten to point: ReadShortDecimal, else atof. A decimal point of
// more than one byte (or none) is left to atof, which knows it whole.
double ReadRewritten(const std::string& s, Text::DecimalPoint point);

}  // namespace Text::Number
