// Cutting and trimming the data file's columns, and narrowing the host's path.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "text/text_operations.h"

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(TrimSpaces, StripsOnlyBlanksFromBothEnds) {
  struct Case {
    std::string field;
    std::string trimmed;
  };
  //     field            trimmed
  const Case cases[] = {
      {"  AB 1  ", "AB 1"},  // blanks inside a name stay
      {"AB", "AB"},
      {"", ""},
      {" ", ""},
      {"           ", ""},   // an empty value column parses as 0 afterwards
      {"\tAB\t", "\tAB\t"},  // only 0x20 pads a column
      {" 12,5\r", "12,5\r"},
      {"\r 12 ", "\r 12"},
      {std::string("\0 ", 2), std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    std::string s = c.field;
    TrimSpaces(s);
    EXPECT_EQ(s, c.trimmed) << "field \"" << c.field << "\"";
  }
}

TEST(LeftPart, TakesAtMostTheFirstCharacters) {
  struct Case {
    std::string line;
    std::size_t n;
    std::string part;
  };
  //     line          n   part
  const Case cases[] = {
      {"M AB   12", 1, "M"},                   // the record code
      {"M AB", 0, ""},           {"", 1, ""},  // the record code of an empty line
      {"abc", 3, "abc"},         {"abc", 4, "abc"},
      {"line\nnext", 4, "line"},  // a line off the front of the text, without its line feed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeftPart(c.line, c.n), c.part) << "line \"" << c.line << "\", n " << c.n;
  }
}

TEST(MidPart, CutsAFieldOrWhatRemainsOfIt) {
  struct Case {
    std::string line;
    std::size_t pos;
    std::size_t n;
    std::string part;
  };
  //     line                             pos  n   part
  const Case cases[] = {
      {"MAB   1       12,5 ", 1, 6, "AB   1"},        // name column
      {"MAB   1       12,5 ", 7, 11, "       12,5"},  // first value column
      {"1234567", 7, 6, ""},                          // position at the end: empty, no error
      {"1234567890", 7, 11, "890"},                   // a short last field gives what remains
      {std::string(18, 'x'), 18, 11, ""},             // second value column of an 18-char line
      {"abc", 0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MidPart(c.line, c.pos, c.n), c.part)
        << "line \"" << c.line << "\", pos " << c.pos << ", n " << c.n;
  }
}

TEST(MidPart, PositionPastTheEndThrowsOutOfRange) {
  EXPECT_THROW(MidPart("1234567", 8, 6), std::out_of_range);
  EXPECT_THROW(MidPart("", 1, 6), std::out_of_range);
  EXPECT_THROW(MidPart(std::string(17, 'x'), 18, 11), std::out_of_range);
}

TEST(WStringToString, NarrowsPathsThroughCodePage1251) {
  struct Case {
    std::wstring path;
    std::string narrow;
  };
  //     wide path                                  bytes in code page 1251
  const Case cases[] = {
      {L"", ""},
      {L"C:\\data\\run1.M", "C:\\data\\run1.M"},
      // "C:\Данные\ёЁ №1.M"
      {L"C:\\\x0414\x0430\x043D\x043D\x044B\x0435\\\x0451\x0401 \x2116"
       L"1.M",
       "C:\\\xC4\xE0\xED\xED\xFB\xE5\\\xB8\xA8 \xB9"
       "1.M"},
      {L"\x20AC\x00A0\x045F", "\x88\xA0\x9F"},
  };
  for (const Case& c : cases) {
    const std::string narrow = WStringToString(c.path);
    EXPECT_EQ(narrow, c.narrow);
    // Exactly the bytes converted: none of the buffer's spare zero bytes follow them.
    EXPECT_EQ(narrow.size(), c.path.size());
  }
}

TEST(WStringToString, CharacterOutsideTheCodePageThrows) {
  const std::wstring outside[] = {
    L"C:\\\x4E2D\\a.M",  // CJK
    L"\x00E9",           // Latin e with acute: not in the Cyrillic code page
    L"a\x0098",          // the C1 control that byte 0x98 would be, were it assigned
#if WCHAR_MAX > 0xFFFF
    L"\U0001F600",  // beyond the Basic Multilingual Plane
#else
    L"\xD83D\xDE00",  // a surrogate pair: no byte of the code page stands for it
#endif
    L"\xDC00",  // a lone surrogate
  };
  for (const std::wstring& path : outside) {
    EXPECT_THAT([&] { WStringToString(path); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Cannot convert wstring to string. Locale: Russian")));
  }
}

}  // namespace
