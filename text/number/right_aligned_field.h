#pragma once
// The first reader a number field is tried with: the field as the data file's value columns
// mostly hold it, right-aligned, read without a branch that depends on its digits.

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <bit>

#include "text/number/exact_powers.h"
#include "text/number/field_vectors.h"
#endif

namespace Text::Number {

#ifdef __SSE2__

// The field as the columns of a data file mostly hold it: 9 to 16 bytes of blanks, an
// optional sign, then at most 8 digits with at most one separator among them, the last byte a
// digit. Both runs of digits are read from the field where they stand: last, the eight bytes
// that end the field, holds the fraction's digits at its top, and before, the eight that end
// one byte earlier, the whole digits below them. Both words are loaded before anything is
// known of the field, and the byte classes only choose bytes from them. False for any other
// field, which ReadPlainDecimal's general reading then takes.
[[gnu::always_inline]] inline bool ReadRightAligned(std::size_t size, std::uint64_t last,
                                                    std::uint64_t before,
                                                    const ByteClasses& classes, double& value) {
  const auto& [digit, blank, separator, sign, minus] = classes;
  const auto start = static_cast<std::uint32_t>(__builtin_ctz(~blank));
  const std::uint32_t whole = start + ((sign >> start) & 1);
  const std::uint32_t field = (std::uint32_t{1} << size) - 1;
  // From whole to the end: every byte a digit but at most one separator, the last a digit.
  const std::uint32_t rest = field >> whole << whole;
  const std::uint32_t separators = separator & rest;
  const auto digits = static_cast<std::uint32_t>(size) - whole - (separators != 0);
  if (((digit | separators) & rest) != rest || (separators & (separators - 1)) != 0 ||
      (separators >> (size - 1)) != 0 || digits - 1 >= 8) {
    return false;
  }
  const auto fraction_digits =
      separators != 0 ? static_cast<std::uint32_t>(size) - 1 - __builtin_ctz(separators) : 0;
  // The bytes of last from the separator's place on are the fraction's; without a separator
  // all eight are last's. Below them, before's bytes, one place further from the end, are
  // the whole digits. Of the result, the top `digits` bytes are the number's.
  const std::uint32_t from_last = separators != 0 ? fraction_digits : 8;
  const std::uint64_t last_bytes = ~std::uint64_t{0} << (64 - 8 * from_last);
  constexpr std::uint64_t kZeros = 0x3030303030303030;
  const std::uint64_t run = (((last & last_bytes) | (before & ~last_bytes)) ^ kZeros) &
                            (~std::uint64_t{0} << (64 - 8 * digits));
  // Exact, as below: at most 8 digits and one divide by an exact power of ten.
  const double magnitude = static_cast<double>(static_cast<std::uint32_t>(EightDigits(run))) /
                           kPowersOfTen[fraction_digits];
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                static_cast<std::uint64_t>((minus >> start) & 1) << 63);
  return true;
}

// ReadRightAligned for a field of any size: false for one outside 9 to 16 bytes.
[[gnu::always_inline]] inline bool ReadRightAlignedField(const char* data, std::size_t size,
                                                         double& value) {
  if (size - 9 > 16 - 9 || !kScaleRoundsOnce) return false;
  // Loaded first, so that the words are there when the masks have said which of their bytes
  // are the number's.
  std::uint64_t last, before;
  std::memcpy(&last, data + size - 8, 8);
  std::memcpy(&before, data + size - 9, 8);
  return ReadRightAligned(size, last, before, ClassesOf(LoadField(data, size)), value);
}

#else

// Without SSE2 every field takes the later readers.
inline bool ReadRightAlignedField(const char*, std::size_t, double&) { return false; }

#endif

}  // namespace Text::Number
