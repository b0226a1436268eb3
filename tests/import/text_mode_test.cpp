// How the data file's bytes become its text: line ends and end marks.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "import/text_mode.h"

namespace {

using namespace Import;

using namespace std::string_literals;

TEST(TextModeTest, TranslatesLineEndsAndStopsAtTheEndMarks) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  //  what                           file bytes                       text
  const Case cases[] = {
      {"empty", "", ""},
      {"CR LF becomes LF", "ab\r\ncd\r\n", "ab\ncd\n"},
      {"LF stays", "ab\ncd", "ab\ncd"},
      {"lone CR stays", "a\rb\r", "a\rb\r"},
      {"CR CR LF keeps the first CR", "a\r\r\nb", "a\r\nb"},
      {"LF CR stays", "a\n\rb", "a\n\rb"},
      {"only CR LFs", "\r\n\r\n\r\n", "\n\n\n"},
      {"Ctrl-Z ends the text",
       "ab\r\n\x1A"
       "cd\r\n",
       "ab\n"},
      {"zero byte ends the text", "ab\0cd"s, "ab"},
      {"first byte zero", "\0ab"s, ""},
      {"first byte Ctrl-Z", "\x1A\r\n", ""},
      {"CR cut from its LF by Ctrl-Z", "ab\r\x1A\n", "ab\r"},
      {"CR cut from its LF by zero", "ab\r\0\n"s, "ab\r"},
      {"bytes above 0x7F pass", "\xE4\xFF\r\n\x80", "\xE4\xFF\n\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.bytes;
    TranslateTextMode(text);
    EXPECT_EQ(text, c.text);
  }
}

TEST(TextModeTest, LongRunsBetweenLineEndsMoveIntact) {
  // Blocks between CRs move as a whole; a block longer than any buffer still arrives whole.
  const std::string line(100000, 'x');
  std::string bytes;
  std::string text;
  for (int i = 0; i < 3; ++i) {
    bytes += line + "\r\n" + "\r";
    text += line + "\n" + "\r";
  }
  TranslateTextMode(bytes);
  EXPECT_EQ(bytes, text);
}

TEST(TextModeTest, AnEndMarkOrALineEndCountsWhereverItStands) {
  // The text is searched many bytes at a time: a mark or CR at any position of a step, in the
  // last bytes or right after a step, must be found as the first.
  const std::string filler =
      "M\xC0"
      "B 12,5 \xFF-7";
  std::string plain;
  while (plain.size() < 300) plain += filler;
  for (std::size_t at = 0; at < plain.size(); ++at) {
    SCOPED_TRACE("at " + std::to_string(at));
    for (const char mark : {'\0', '\x1A'}) {
      std::string bytes = plain;
      bytes[at] = mark;
      // A later mark of the other kind changes nothing.
      if (at + 5 < bytes.size()) bytes[at + 5] = mark == '\0' ? '\x1A' : '\0';
      TranslateTextMode(bytes);
      EXPECT_EQ(bytes, plain.substr(0, at));
    }
    std::string bytes = plain.substr(0, at) + "\r\n" + plain.substr(at) + "\r";
    TranslateTextMode(bytes);
    EXPECT_EQ(bytes, plain.substr(0, at) + "\n" + plain.substr(at) + "\r");
  }
}

TEST(TextModeTest, LineEndPairsAreCountedWhereverTheyStandAndAcrossPieces) {
  // Long enough for the counts kept per step to be summed many times, with pairs at every
  // position of a step and a CR in the byte before the piece.
  std::mt19937 random(1251);
  std::string bytes(100000, 'x');
  for (char& byte : bytes) {
    const unsigned pick = random() % 8;
    byte = pick == 0 ? '\r' : pick == 1 ? '\n' : 'x';
  }
  std::size_t expected = 0;
  for (std::size_t i = 1; i < bytes.size(); ++i)
    expected += bytes[i - 1] == '\r' && bytes[i] == '\n';
  for (const std::size_t cut :
       {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{4081}, std::size_t{65536}}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const bool cr_before = cut > 0 && bytes[cut - 1] == '\r';
    EXPECT_EQ(CountLineEndPairs(bytes.data(), cut, false) +
                  CountLineEndPairs(bytes.data() + cut, bytes.size() - cut, cr_before),
              expected);
  }
  EXPECT_EQ(CountLineEndPairs("\n", 1, true), 1u);
  EXPECT_EQ(CountLineEndPairs("\n", 1, false), 0u);
}

}  // namespace
