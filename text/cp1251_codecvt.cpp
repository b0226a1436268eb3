// Code page 1251 as our own data: bytes 0x00-0x7F are ASCII, bytes 0x80-0xFF map through the
// table below. The table is checked against an independent converter by the tests.

#include "text/cp1251_codecvt.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace Text {
namespace {

// Code points of bytes 0x80-0xFF; 0 marks the one unassigned byte, 0x98.
constexpr std::array<char16_t, 128> kHighHalf = {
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

// The high half sorted by code point, for a binary search from code point to byte.
constexpr auto kByCodePoint = [] {
  std::array<Reverse, 127> entries{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] != 0) entries[n++] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
  }
  std::sort(entries.begin(), entries.end(),
            [](const Reverse& a, const Reverse& b) { return a.code_point < b.code_point; });
  return entries;
}();

}  // namespace

std::optional<unsigned char> Cp1251FromCodePoint(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto it = std::lower_bound(
      kByCodePoint.begin(), kByCodePoint.end(), code_point,
      [](const Reverse& entry, char32_t value) { return entry.code_point < value; });
  if (it == kByCodePoint.end() || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

std::optional<char32_t> Cp1251ToCodePoint(unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t code_point = kHighHalf[byte - 0x80];
  if (code_point == 0) return std::nullopt;
  return code_point;
}

// wchar_t is a UTF-16 unit on Windows and a code point elsewhere; either way every character
// of the code page is one unit, and a surrogate (Windows) or a code point above 0xFFFF
// (elsewhere) matches no entry, so it is an error like any other character the page lacks.
static char32_t CodePointOf(wchar_t unit) {
  return static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(unit));
}

Cp1251Codecvt::result Cp1251Codecvt::do_out(state_type&, const intern_type* from,
                                            const intern_type* from_end,
                                            const intern_type*& from_next, extern_type* to,
                                            extern_type* to_end, extern_type*& to_next) const {
  result status = ok;
  for (; from != from_end; ++from, ++to) {
    if (to == to_end) {
      status = partial;
      break;
    }
    const auto byte = Cp1251FromCodePoint(CodePointOf(*from));
    if (!byte) {
      status = error;
      break;
    }
    *to = static_cast<extern_type>(*byte);
  }
  from_next = from;
  to_next = to;
  return status;
}

Cp1251Codecvt::result Cp1251Codecvt::do_in(state_type&, const extern_type* from,
                                           const extern_type* from_end,
                                           const extern_type*& from_next, intern_type* to,
                                           intern_type* to_end, intern_type*& to_next) const {
  result status = ok;
  for (; from != from_end; ++from, ++to) {
    if (to == to_end) {
      status = partial;
      break;
    }
    const auto code_point = Cp1251ToCodePoint(static_cast<unsigned char>(*from));
    if (!code_point) {
      status = error;
      break;
    }
    *to = static_cast<intern_type>(*code_point);
  }
  from_next = from;
  to_next = to;
  return status;
}

Cp1251Codecvt::result Cp1251Codecvt::do_unshift(state_type&, extern_type* to, extern_type*,
                                                extern_type*& to_next) const {
  // A single-byte code page has no shift state to return to.
  to_next = to;
  return noconv;
}

int Cp1251Codecvt::do_length(state_type&, const extern_type* from, const extern_type* from_end,
                             std::size_t max) const {
  const extern_type* p = from;
  for (; p != from_end && static_cast<std::size_t>(p - from) < max; ++p) {
    if (!Cp1251ToCodePoint(static_cast<unsigned char>(*p))) break;
  }
  return static_cast<int>(p - from);
}

}  // namespace Text
