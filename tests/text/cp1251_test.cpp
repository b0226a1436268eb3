// The code page 1251 table and the "Russian" locale built on it, checked against the
// platform's own converter: glibc's iconv on Linux, the system's code page 1251 on Windows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <locale>
#include <optional>
#include <string>

#include "codepage/cp1251.h"
#include "text/path/cp1251_codecvt.h"
#include "text/path/russian_locale.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace {

using Codecvt = std::codecvt<wchar_t, char, std::mbstate_t>;

const Codecvt& RussianFacet() {
  static const std::locale russian = Text::RussianLocale();
  return std::use_facet<Codecvt>(russian);
}

// The locale's own facet narrowing one character.
std::optional<unsigned char> FacetByte(wchar_t wc) {
  std::mbstate_t state{};
  const wchar_t* from_next = nullptr;
  char byte = 0;
  char* to_next = nullptr;
  const auto result = RussianFacet().out(state, &wc, &wc + 1, from_next, &byte, &byte + 1, to_next);
  if (result != Codecvt::ok) return std::nullopt;
  EXPECT_EQ(to_next, &byte + 1);
  return static_cast<unsigned char>(byte);
}

// The locale's own facet widening one byte.
std::optional<wchar_t> FacetChar(unsigned char byte) {
  std::mbstate_t state{};
  const char narrow = static_cast<char>(byte);
  const char* from_next = nullptr;
  wchar_t wc = 0;
  wchar_t* to_next = nullptr;
  const auto result =
      RussianFacet().in(state, &narrow, &narrow + 1, from_next, &wc, &wc + 1, to_next);
  if (result != Codecvt::ok) return std::nullopt;
  return wc;
}

#ifdef _WIN32

// The system's code page 1251 leaves no byte unassigned: 0x98 round-trips as U+0098, a C1
// control. The plug-in treats 0x98 as unassigned, so a path never narrows to it.
constexpr unsigned kSystemOnlyByte = 0x98;

std::optional<char32_t> SystemCodePoint(unsigned char byte) {
  const char narrow = static_cast<char>(byte);
  wchar_t wide[2] = {};
  const int n = MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &narrow, 1, wide, 2);
  if (n != 1) return std::nullopt;
  return static_cast<char32_t>(wide[0]);
}

std::optional<unsigned char> SystemByte(char32_t code_point) {
  const wchar_t wide = static_cast<wchar_t>(code_point);
  char narrow[2] = {};
  BOOL used_default = FALSE;
  const int n =
      WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, &wide, 1, narrow, 2, nullptr, &used_default);
  if (n != 1 || used_default) return std::nullopt;
  return static_cast<unsigned char>(narrow[0]);
}

#else

// None: glibc leaves 0x98 unassigned too, so no byte or code point matches this.
constexpr unsigned kSystemOnlyByte = 0x110000;

// One conversion through glibc's iconv; nullopt when it rejects the input.
std::optional<std::string> Iconv(const char* to, const char* from, std::string input) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return std::nullopt;
  }
  std::string output(16, '\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  const std::size_t converted = iconv(cd, &in, &in_left, &out, &out_left);
  iconv_close(cd);
  if (converted == static_cast<std::size_t>(-1)) {
    EXPECT_EQ(errno, EILSEQ);
    return std::nullopt;
  }
  output.resize(output.size() - out_left);
  return output;
}

std::string Utf32Le(char32_t code_point) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((code_point >> (8 * i)) & 0xFF);
  return bytes;
}

std::optional<char32_t> SystemCodePoint(unsigned char byte) {
  const auto utf32 = Iconv("UTF-32LE", "CP1251", std::string(1, static_cast<char>(byte)));
  if (!utf32) return std::nullopt;
  EXPECT_EQ(utf32->size(), 4u) << "byte " << unsigned{byte};
  char32_t code_point = 0;
  for (int i = 3; i >= 0; --i)
    code_point = (code_point << 8) | static_cast<unsigned char>((*utf32)[i]);
  return code_point;
}

std::optional<unsigned char> SystemByte(char32_t code_point) {
  const auto narrow = Iconv("CP1251", "UTF-32LE", Utf32Le(code_point));
  if (!narrow) return std::nullopt;
  EXPECT_EQ(narrow->size(), 1u) << "U+" << std::hex << unsigned{code_point};
  return static_cast<unsigned char>((*narrow)[0]);
}

#endif

TEST(Cp1251, EveryByteMapsAsTheSystemCodePageMapsIt) {
  int assigned = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const auto ours = Cp1251::ToCodePoint(byte);
    if (b == kSystemOnlyByte) {
      EXPECT_FALSE(ours);
      continue;
    }
    EXPECT_EQ(ours, SystemCodePoint(byte)) << "byte 0x" << std::hex << b;
    const auto widened = FacetChar(byte);
    EXPECT_EQ(widened.has_value(), ours.has_value()) << "byte 0x" << std::hex << b;
    if (!ours) continue;
    ++assigned;
    EXPECT_EQ(static_cast<char32_t>(*widened), *ours) << "byte 0x" << std::hex << b;
    EXPECT_EQ(FacetByte(static_cast<wchar_t>(*ours)), byte) << "byte 0x" << std::hex << b;
  }
  EXPECT_EQ(assigned, 255);  // only 0x98 is unassigned
}

TEST(Cp1251, FacetNarrowsExactlyTheCharactersTheSystemCodePageHas) {
  // The whole Basic Multilingual Plane, surrogates included (on Windows they are lone UTF-16
  // units; glibc rejects them as code points), so the facet's error side is checked as
  // closely as its table.
  int narrowed = 0;
  for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
    const auto ours = FacetByte(static_cast<wchar_t>(cp));
    EXPECT_EQ(ours, Cp1251::FromCodePoint(cp)) << "U+" << std::hex << unsigned{cp};
    if (cp == kSystemOnlyByte) {
      EXPECT_FALSE(ours);
      continue;
    }
    EXPECT_EQ(ours, SystemByte(cp)) << "U+" << std::hex << unsigned{cp};
    if (ours) ++narrowed;
  }
  EXPECT_EQ(narrowed, 255);
}

#if WCHAR_MAX > 0xFFFF
TEST(Cp1251, FacetRejectsCodePointsBeyondTheBasicPlane) {
  for (const wchar_t wc :
       {static_cast<wchar_t>(0x10000), static_cast<wchar_t>(0x10410), static_cast<wchar_t>(0x1F600),
        static_cast<wchar_t>(0x10FFFF), static_cast<wchar_t>(0x110041), static_cast<wchar_t>(-1)}) {
    EXPECT_FALSE(FacetByte(wc)) << "code point 0x" << std::hex << static_cast<long>(wc);
  }
}
#endif

TEST(Cp1251, FacetStopsWhereTheOutputIsFullOrACharacterHasNoByte) {
  const Codecvt& facet = RussianFacet();
  EXPECT_EQ(facet.max_length(), 1);
  EXPECT_EQ(facet.encoding(), 1);
  EXPECT_FALSE(facet.always_noconv());

  const std::wstring text = L"\x0410\x0411\x4E2D\x0412";  // "АБ", a CJK ideograph, "В"
  std::mbstate_t state{};
  const wchar_t* from_next = nullptr;
  char out[4] = {};
  char* to_next = nullptr;

  // Room for one byte: partial, after the first character.
  auto result = facet.out(state, text.data(), text.data() + 4, from_next, out, out + 1, to_next);
  EXPECT_EQ(result, Codecvt::partial);
  EXPECT_EQ(from_next, text.data() + 1);
  EXPECT_EQ(to_next, out + 1);

  // Room for all: error at the ideograph, with the two bytes before it written.
  result = facet.out(state, text.data(), text.data() + 4, from_next, out, out + 4, to_next);
  EXPECT_EQ(result, Codecvt::error);
  EXPECT_EQ(from_next, text.data() + 2);
  EXPECT_EQ(to_next, out + 2);
  EXPECT_EQ(std::string(out, 2), "\xC0\xC1");

  // length() counts the bytes that widen, up to the limit, stopping at 0x98.
  const std::string narrow = "\xC0\xC1\x98\xC2";
  EXPECT_EQ(facet.length(state, narrow.data(), narrow.data() + 4, 10), 2);
  EXPECT_EQ(facet.length(state, narrow.data(), narrow.data() + 4, 1), 1);
}

}  // namespace
