#pragma once
// The third reader a number field is tried with: every decimal form atof reads (white space,
// a sign, digits with the decimal point, an exponent) that is short enough to be computed
// exactly. What it cannot decide goes to atof, the last.

#include <optional>

namespace Text::Number {

// The value of the decimal number at the start of [p, end) with point as decimal point, as
// atof reads it, when it is short enough to be computed exactly; nullopt when atof must decide.
std::optional<double> ReadShortDecimal(const char* p, const char* end, char point);

}  // namespace Text::Number
