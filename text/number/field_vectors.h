#pragma once
// The vector steps the plain readers of a number field share (text/number/right_aligned_field.h,
// text/number/plain_decimal.h): a field of up to 16 bytes loaded in place, its bytes sorted
// into classes, a run of digits taken out and valued. SSE2 only; without it those readers take
// no field.

#ifdef __SSE2__

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

#include "text/short_field.h"

namespace Text::Number {

// Up to 16 bytes of a field in a vector, zeros after its end, read in place with loads that
// stay inside the field (overlapping ones where it is not a multiple of their size). A field
// copied to a buffer first would make the vector's load wait for the copy's stores.
[[gnu::always_inline]] inline __m128i LoadField(const char* data, std::size_t size) {
  if (size >= 8) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data));
    // The last eight bytes, shifted down over the ones the first load has (a count of 64
    // gives zeros, as the field of exactly eight bytes needs).
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + size - 8));
    const __m128i high = _mm_srl_epi64(last, _mm_cvtsi32_si128(static_cast<int>(8 * (16 - size))));
    return _mm_unpacklo_epi64(low, high);
  }
  const std::uint64_t word = LoadShortField(data, size);
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(word)),
                            _mm_cvtsi32_si128(static_cast<int>(word >> 32)));
}

// A shift of each 64-bit lane by a count in a register; a count of 64 or more, negative ones
// included (they wrap to large ones), gives zeros.
inline __m128i ShiftLeft(__m128i v, std::uint32_t bits) {
  return _mm_sll_epi64(v, _mm_cvtsi32_si128(static_cast<int>(bits)));
}
inline __m128i ShiftRight(__m128i v, std::uint32_t bits) {
  return _mm_srl_epi64(v, _mm_cvtsi32_si128(static_cast<int>(bits)));
}

// The run of `length` bytes (at most 8) that ends before byte `end` of the field, in the low
// lane with its last byte highest and zeros before it. low and high hold the field's bytes
// 0-7 and 8-15 in their low lanes.
inline __m128i RunBefore(__m128i low, __m128i high, std::uint32_t end, std::uint32_t length) {
  const __m128i window =
      _mm_or_si128(_mm_or_si128(ShiftLeft(low, 8 * (8 - end)), ShiftRight(low, 8 * (end - 8))),
                   ShiftLeft(high, 8 * (16 - end)));
  return _mm_and_si128(window, ShiftLeft(_mm_set1_epi32(-1), 8 * (8 - length)));
}

// The value of the eight digit values in the low lane, the first in the lowest byte: pairs,
// then fours in the vector, then the two fours. At most 99999999, so it fits 32 bits.
inline std::uint32_t EightDigits(__m128i digits) {
  const __m128i tens =
      _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10));
  const __m128i pairs = _mm_add_epi16(tens, _mm_srli_epi16(digits, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(fours));
  const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(fours, 4)));
  return first * 10000 + second;
}

// The value of eight digit values in a word, the first in the lowest byte: pairs, then fours,
// then all eight, in three multiplies.
inline std::uint64_t EightDigits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

// Which of the field's bytes (bit i for byte i, none beyond its end) are digits, blanks,
// separators ('.' or ','), signs, and of those '-'.
struct ByteClasses {
  std::uint32_t digit, blank, separator, sign, minus;
};

[[gnu::always_inline]] inline ByteClasses ClassesOf(__m128i bytes) {
  const auto mask_of = [](__m128i equal) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
  };
  const auto equal_to = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const std::uint32_t minus = mask_of(equal_to('-'));
  return {
      mask_of(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)),
      mask_of(equal_to(' ')),
      // ',' (0x2C) and '.' (0x2E) differ in one bit, which no other byte fills in to 0x2E.
      mask_of(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8('.'))),
      minus | mask_of(equal_to('+')),
      minus,
  };
}

}  // namespace Text::Number

#endif
