#pragma once
// Fields of a few bytes (a name, the short end of a line) read as one word, for the text
// operations that look at all their bytes at once. Both builds run on little-endian x86: the
// field's first byte is the word's lowest.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The size (at most 8) bytes at data as one word, zeros after them, read with loads that stay
// inside the field: overlapping ones where size is not a power of two.
inline std::uint64_t LoadShortField(const char* data, std::size_t size) {
  if (size >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, data, 4);
    std::memcpy(&last, data + size - 4, 4);
    // The overlap holds the same bytes in both, so or-ing them keeps it as it is.
    return first | static_cast<std::uint64_t>(last) << (8 * (size - 4));
  }
  if (size == 0) return 0;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  };
  return byte(0) | byte(size / 2) | byte(size - 1);
}

// The bytes of a short field that TrimSpaces keeps: from first, length of them.
struct UnblankedSpan {
  std::size_t first, length;
};

// The span of word's first size bytes (at most 8) between its first and last that are not a
// blank, found in all bytes at once: no branch on where the blanks are.
inline UnblankedSpan UnblankedSpanOf(std::uint64_t word, std::size_t size) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F, kHigh = 0x8080808080808080;
  const std::uint64_t x = word ^ 0x2020202020202020;
  // The high bit of each byte that is not a blank, exactly (no carry crosses a byte), and
  // inside the field.
  const std::uint64_t inside = size == 8 ? kHigh : kHigh & ((std::uint64_t{1} << (8 * size)) - 1);
  const std::uint64_t kept = (((x & kLow7) + kLow7) | x) & inside;
  if (kept == 0) return {size, 0};
  const auto first = static_cast<std::size_t>(std::countr_zero(kept) / 8);
  const auto last = static_cast<std::size_t>((63 - std::countl_zero(kept)) / 8);
  return {first, last + 1 - first};
}
