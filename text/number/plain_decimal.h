#pragma once
// The second reader a number field is tried with: any plain decimal field of up to 16 bytes,
// the right-aligned one of the first reader included, read without a branch that depends on
// its digits.

#include <cstddef>
#include <cstdint>

#include "text/number/right_aligned_field.h"

#ifdef __SSE2__
#include <emmintrin.h>

#include "text/number/exact_powers.h"
#include "text/number/field_vectors.h"
#endif

namespace Text::Number {

#ifdef __SSE2__

// The field as the data file's columns hold it, read without a branch that depends on the
// digits: blanks, an optional sign, then at most 8 digits in all with one '.' or ',' among
// or after them, then the field's end or a byte that no decimal number goes on with. Either
// separator counts, so the field needs no rewriting; that is exact only while the runtime's
// decimal point is '.' or ',' itself, which the callers make sure of. False for anything else
// (no digit, more digits, an exponent, other white space, a field over 16 bytes), which
// ReadShortDecimal and atof then decide. The value is answered through a reference, which
// keeps it in a register: an optional<double> goes through the stack.
[[gnu::always_inline]] inline bool ReadPlainDecimal(const char* data, std::size_t size,
                                                    double& value) {
  if (ReadRightAlignedField(data, size, value)) return true;
  if (size > 16 || !kScaleRoundsOnce) return false;
  const __m128i bytes = LoadField(data, size);
  const auto [digit, blank, separator, sign, minus] = ClassesOf(bytes);
  const auto mask_of = [](__m128i equal) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
  };
  const std::uint32_t exponent =
      mask_of(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')));

  // Positions, each found as the first bit not set from a start on.
  // The masks have 16 bits, so the complement always has a bit set and the count needs no
  // case for zero (which countr_one would spend instructions on).
  const auto run_end = [](std::uint32_t mask, std::uint32_t from) {
    return from + static_cast<std::uint32_t>(__builtin_ctz(~(mask >> from)));
  };
  const std::uint32_t start = run_end(blank, 0);
  const std::uint32_t whole = start + ((sign >> start) & 1);
  const std::uint64_t negative = (minus >> start) & 1;
  const std::uint32_t point = run_end(digit, whole);
  const std::uint32_t fraction = point + ((separator >> point) & 1);
  // Without a separator the byte at fraction is no digit, so end is fraction itself.
  const std::uint32_t end = run_end(digit, fraction);
  const std::uint32_t fraction_digits = end - fraction;
  const std::uint32_t digits = point - whole + fraction_digits;
  if (digits - 1 >= 8 || ((exponent >> end) & 1) != 0) return false;

  // Both runs side by side in one lane: the whole digits, then the fraction's.
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i high = _mm_unpackhi_epi64(offsets, offsets);
  const __m128i run =
      _mm_or_si128(ShiftRight(RunBefore(offsets, high, point, point - whole), 8 * fraction_digits),
                   RunBefore(offsets, high, end, fraction_digits));
  // Exact: a mantissa of at most 8 digits and 10^8 are exact doubles, so the one divide
  // rounds the quotient once, as atof rounds it.
  const __m128d magnitude =
      _mm_div_sd(_mm_cvtsi32_sd(_mm_setzero_pd(), static_cast<int>(EightDigits(run))),
                 _mm_set_sd(kPowersOfTen[fraction_digits]));
  // The sign goes in as a bit: a branch on it would be mispredicted for every eighth field.
  const __m128d sign_bit =
      _mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128(static_cast<int>(negative)), 63));
  value = _mm_cvtsd_f64(_mm_xor_pd(magnitude, sign_bit));
  return true;
}

#else

// Without SSE2 every field takes the later readers.
inline bool ReadPlainDecimal(const char*, std::size_t, double&) { return false; }

#endif

}  // namespace Text::Number
