#pragma once
// The import's own reading of number fields: the value ParseNumber gives for a copy of the
// field, read straight from the line without copying or rewriting it.
//
// The readers, in the order a field is tried with them (text/number/):
//   1. ReadRightAlignedField  the field as the value columns mostly hold it, right-aligned
//   2. ReadPlainDecimal       any plain decimal of up to 16 bytes, without branches on digits
//   3. ReadShortDecimal       every decimal form that can be computed exactly (on a copy of
//                             the field, rewritten as ParseNumber rewrites it)
//   4. atof                   whatever the others leave, and the reference they all agree with
// The first two take '.' and ',' as they stand, which reads the same as the rewritten field
// only while the runtime's decimal point is '.' or ',': under any other, a field goes straight
// to the rewritten copy.

#include <string_view>

#include "text/number/decimal_point.h"

namespace Text {

// Asks the runtime for its decimal point at the call.
double ReadNumberAsWritten(std::string_view field);

// Reads the fields that the first two readers take with point, taken before, as if it still
// stood (the same as at the call while the point is '.' or ','); every other field is read as
// ParseNumber reads it at the call.
double ReadNumberAsWritten(std::string_view field, DecimalPoint point);

}  // namespace Text
