#include "import/byte_search.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <bit>
#include <cstdint>
#include <cstring>

namespace Import {
namespace {

// The first position of [text, text + size) whose byte matches, or size: vector_match gives the
// match mask of 16 bytes at once, byte_match whether one byte matches (for the bytes after the
// last whole step, and for every byte without SSE2).
template <class VectorMatch, class ByteMatch>
std::size_t FindFirst(const char* text, std::size_t size, VectorMatch vector_match,
                      ByteMatch byte_match) {
  std::size_t at = 0;
#ifdef __SSE2__
  constexpr std::size_t kStep = 64;
  for (; size - at >= kStep; at += kStep) {
    const auto load = [&](std::size_t offset) {
      return vector_match(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + offset)));
    };
    const __m128i m0 = load(0), m1 = load(16), m2 = load(32), m3 = load(48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(m0, m1), _mm_or_si128(m2, m3))) == 0) {
      continue;
    }
    // In the step that has one: the first of its 64 bits.
    const auto mask = [](__m128i m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
    const std::uint64_t bits =
        mask(m0) | mask(m1) << 16 | static_cast<std::uint64_t>(mask(m2) | mask(m3) << 16) << 32;
    return at + static_cast<std::size_t>(std::countr_zero(bits));
  }
#else
  (void)vector_match;
#endif
  for (; at < size; ++at) {
    if (byte_match(text[at])) return at;
  }
  return size;
}

}  // namespace

#ifdef __GLIBC__

// glibc's memchr is chosen for the processor it runs on, wider than these 16-byte steps.
std::size_t FindByte(const char* text, std::size_t size, char c) {
  const void* found = std::memchr(text, c, size);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : size;
}

// Two of its passes, the second only up to the first one's find, beat one of 16-byte steps.
std::size_t FindEitherByte(const char* text, std::size_t size, char a, char b) {
  return FindByte(text, FindByte(text, size, a), b);
}

#else

std::size_t FindByte(const char* text, std::size_t size, char c) {
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi8(c);
  const auto vector_match = [&](__m128i bytes) { return _mm_cmpeq_epi8(bytes, wanted); };
#else
  const auto vector_match = nullptr;
#endif
  return FindFirst(text, size, vector_match, [&](char byte) { return byte == c; });
}

std::size_t FindEitherByte(const char* text, std::size_t size, char a, char b) {
#ifdef __SSE2__
  const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
  const auto vector_match = [&](__m128i bytes) {
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second));
  };
#else
  const auto vector_match = nullptr;
#endif
  return FindFirst(text, size, vector_match, [&](char byte) { return byte == a || byte == b; });
}

#endif

}  // namespace Import
