#include "codepage/cp1251.h"

#include <algorithm>
#include <cstdint>

namespace Cp1251 {

namespace {

// Code points of bytes 0x80-0xFF; 0 marks the unassigned byte, 0x98. The tests check it
// against the platform's own converter.
constexpr std::array<char16_t, 128> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 0xC0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // 0xC8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 0xD0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // 0xD8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // 0xE0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // 0xE8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // 0xF0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // 0xF8
};

struct Reverse {
  char16_t code_point;
  unsigned char byte;
};

// The upper half sorted by code point, for a binary search from character to byte.
constexpr auto kByCodePoint = [] {
  std::array<Reverse, 127> entries{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] != 0) entries[n++] = {kUpperHalf[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::sort(entries.begin(), entries.end(),
            [](const Reverse& a, const Reverse& b) { return a.code_point < b.code_point; });
  return entries;
}();

constexpr Utf8Form EncodeUtf8(std::uint32_t code_point) {
  if (code_point < 0x80) return {{static_cast<char>(code_point), 0, 0}, 1};
  if (code_point < 0x800) {
    return {{static_cast<char>(0xC0 | (code_point >> 6)),
             static_cast<char>(0x80 | (code_point & 0x3F)), 0},
            2};
  }
  return {{static_cast<char>(0xE0 | (code_point >> 12)),
           static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
           static_cast<char>(0x80 | (code_point & 0x3F))},
          3};
}

}  // namespace

constexpr std::array<Utf8Form, 256> kUtf8Forms = [] {
  std::array<Utf8Form, 256> table{};
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    const std::uint32_t code_point = byte < 0x80 ? byte : kUpperHalf[byte - 0x80];
    table[byte] = byte >= 0x80 && code_point == 0 ? Utf8Form{{0, 0, 0}, 0} : EncodeUtf8(code_point);
  }
  return table;
}();

std::optional<char32_t> ToCodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t code_point = kUpperHalf[byte - 0x80];
  if (code_point == 0) return std::nullopt;
  return code_point;
}

std::optional<unsigned char> FromCodePoint(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto it = std::lower_bound(
      kByCodePoint.begin(), kByCodePoint.end(), code_point,
      [](const Reverse& entry, char32_t value) { return entry.code_point < value; });
  if (it == kByCodePoint.end() || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

bool AppendAsUtf8(std::string_view cp1251, std::string& out) {
  // Names are a few bytes long: each is converted into a buffer of its own, then appended once.
  char buffer[3 * 64];
  const std::size_t start = out.size();
  while (!cp1251.empty()) {
    const std::string_view piece = cp1251.substr(0, 64);
    char* end = buffer;
    for (char c : piece) {
      const Utf8Form& form = kUtf8Forms[static_cast<unsigned char>(c)];
      if (form.length == 0) {
        out.resize(start);
        return false;
      }
      for (unsigned char i = 0; i < 3; ++i) end[i] = form.bytes[i];
      end += form.length;
    }
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    cp1251.remove_prefix(piece.size());
  }
  return true;
}

}  // namespace Cp1251
