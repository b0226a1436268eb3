#pragma once
// What the number readers of text/number/ compute exactly with: the powers of ten a double
// holds exactly, and whether one multiply or divide by them rounds once.

#include <cfloat>
#include <cstdint>

namespace Text::Number {

// Every power of ten up to 1e22 is exact in a double (5^22 < 2^53).
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr std::int64_t kMaxFastPower = 22;

// One multiply or divide of exact operands rounds once, to the correctly rounded value that
// atof gives (Clinger's fast path). That holds only where double arithmetic is done in
// double: with x87 extended precision (32-bit Windows without SSE2 code) the result would be
// rounded twice, so there only products that are exact integers take the fast path.
#if FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1
inline constexpr bool kScaleRoundsOnce = true;
#else
inline constexpr bool kScaleRoundsOnce = false;
#endif

}  // namespace Text::Number
