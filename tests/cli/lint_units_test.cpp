// The lint's own reading, without the plug-in: the strict number, the text-mode lines and the
// shown text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/lint/data_file_lines.h"
#include "host/lint/shown_text.h"
#include "host/lint/strict_number.h"
#include "temp_folder.h"

namespace {

using pellim_lint::ReadStrictNumber;
using pellim_lint::StrictNumber;

// Blanks around a number are accepted, but a blank inside it or a tab is not. Either comma or
// point may be the decimal separator; a field with both, such as "1,234.5", gets a form of its own
// instead of a guess. A digit is needed on at least one side of the separator, so "7." and "+.5"
// are numbers and "." is not.
TEST(StrictNumber, FormRangeAndValue) {
  struct Case {
    const char* field;
    StrictNumber::Form form;
    // Tells something only for a decimal form; the other forms are expected to leave it at
    // kInRange. It goes by the whole number, not the exponent alone: "-0.001e312" is -1e309 and
    // overflows, "1000e-330" is 1e-327 and underflows, while "0e999" is simply 0.
    StrictNumber::Range range;
    double value;
  };
  // Marks the cases whose value is not checked. A NaN is equal to nothing, itself included, so it
  // could not serve as an expected value.
  const double kNone = std::numeric_limits<double>::quiet_NaN();
  //   field              form                          range                    value
  const Case cases[] = {
      {"", StrictNumber::kBlank, StrictNumber::kInRange, 0},
      {"           ", StrictNumber::kBlank, StrictNumber::kInRange, 0},
      {"12,5", StrictNumber::kDecimal, StrictNumber::kInRange, 12.5},
      {"  -3.25 ", StrictNumber::kDecimal, StrictNumber::kInRange, -3.25},
      {"+.5", StrictNumber::kDecimal, StrictNumber::kInRange, 0.5},
      {"7.", StrictNumber::kDecimal, StrictNumber::kInRange, 7},
      {"0,073", StrictNumber::kDecimal, StrictNumber::kInRange, 0.073},
      {"-0.005", StrictNumber::kDecimal, StrictNumber::kInRange, -0.005},
      {"100.250", StrictNumber::kDecimal, StrictNumber::kInRange, 100.25},
      {"12345678901234567890.5", StrictNumber::kDecimal, StrictNumber::kInRange,
       12345678901234567890.5},
      {"0.1e-5", StrictNumber::kDecimal, StrictNumber::kInRange, 0.1e-5},
      {"7.25e2", StrictNumber::kDecimal, StrictNumber::kInRange, 725},
      {"1E-3", StrictNumber::kDecimal, StrictNumber::kInRange, 0.001},
      {"0e999", StrictNumber::kDecimal, StrictNumber::kInRange, 0},
      {"1e999", StrictNumber::kDecimal, StrictNumber::kOverflow, kNone},
      {"-0.001e312", StrictNumber::kDecimal, StrictNumber::kOverflow, kNone},
      {"1e-999", StrictNumber::kDecimal, StrictNumber::kUnderflow, kNone},
      {"1000e-330", StrictNumber::kDecimal, StrictNumber::kUnderflow, kNone},
      {"1,234.5", StrictNumber::kBothSeparators, StrictNumber::kInRange, kNone},
      {"n/a", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"1 000,5", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"0x1A", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"inf", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {".", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"1e", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"1.2.3", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"12\t", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
      {"--1", StrictNumber::kNotDecimal, StrictNumber::kInRange, kNone},
  };
  for (const Case& c : cases) {
    const StrictNumber number = ReadStrictNumber(c.field);
    EXPECT_EQ(number.form, c.form) << '"' << c.field << '"';
    EXPECT_EQ(number.range, c.range) << '"' << c.field << '"';
    if (!std::isnan(c.value)) {
      // Exact equality, with no tolerance: the reading must give the very double that the compiler
      // makes of the same digits, even for "12345678901234567890.5", which has more digits than a
      // double can hold.
      EXPECT_EQ(number.value, c.value) << '"' << c.field << '"';
    }
  }
}

TEST(StrictNumber, ShortestTextReadsBack) {
  EXPECT_EQ(pellim_lint::NumberText(1.234), "1.234");
  EXPECT_EQ(pellim_lint::NumberText(0), "0");
  // An infinity has a text although ReadStrictNumber accepts no "inf" as a number.
  EXPECT_EQ(pellim_lint::NumberText(-std::numeric_limits<double>::infinity()), "-inf");
  // The exponent form is the shorter one here; written out, the number would need 300 decimal
  // places.
  EXPECT_EQ(pellim_lint::NumberText(1e-300), "1e-300");
}

struct LinesCase {
  // A std::string rather than a literal, because several cases contain zero bytes.
  std::string bytes;
  std::vector<std::string> lines;
  // Columns count from 1, and 0 means none. A CR counts as lone only when more text of its line
  // follows: "ab\rcd" gives 3, while the CR left at the end of "ab\r\r\n" gives 0.
  std::vector<std::int64_t> lone_cr_columns;  // per line
  std::int64_t end_line;                      // 0: no early end
  std::int64_t end_column;
  // Counts the lines with text from the end mark on, the rest of the mark's own line included: in
  // "a\n\0b\nc\n" the mark stands before b, so b and c make 2.
  std::int64_t lines_lost;
};

// A zero byte or a Ctrl-Z ends the text. That is an early end only if more than padding follows:
// zeros, Ctrl-Z, line ends and blanks after the mark report nothing. Literals such as "\x1A" "d"
// are split because the d would otherwise be read as a further hex digit.
TEST(DataFileLines, TextModeLinesAndTheirEnd) {
  using S = std::string;
  // clang-format off
  //   bytes                    lines                 lone CR columns  early end: line col lost
  const LinesCase cases[] = {
      {S("a\r\nb"),             {"a", "b"},           {0, 0},          0, 0, 0},
      {S("a\n\n"),              {"a", ""},            {0, 0},          0, 0, 0},
      {S("ab\rcd\n"),           {"ab\rcd"},           {3},             0, 0, 0},
      {S("ab\r\r\n"),           {"ab\r"},             {0},             0, 0, 0},
      {S("ab\r"),               {"ab\r"},             {0},             0, 0, 0},
      {S("a\n\0b\nc\n", 7),     {"a"},                {0},             2, 1, 2},
      {S("a\nbc\x1A" "d\n"),    {"a", "bc"},          {0, 0},          2, 3, 1},
      {S("a\n\0\0\x1A\r\n \n", 8), {"a"},             {0},             0, 0, 0},
      {S("0123456789\rABCDEFGHIJKLMNOP\r\n"), {"0123456789\rABCDEFGHIJKLMNOP"}, {11}, 0, 0, 0},
      {S("0123456789ABCDEFG\0tail\n", 23), {"0123456789ABCDEFG"}, {0}, 1, 18, 1},
      {S("\x1A" "a"),           {},                   {},              1, 1, 1},
      {S(""),                   {},                   {},              0, 0, 0},
  };
  // clang-format on
  TempFolder folder("pellim-lint-lines-");
  for (const LinesCase& c : cases) {
    pellim_lint::DataFileLines lines(folder.Write("data.M", c.bytes));
    ASSERT_TRUE(lines.open());
    std::vector<std::string> got;
    std::vector<std::int64_t> columns;
    while (lines.Next()) {
      got.emplace_back(lines.text());
      columns.push_back(lines.lone_cr_column());
      // Holds because these lines are all short; the test below shows where length and text part.
      EXPECT_EQ(lines.length(), static_cast<std::int64_t>(lines.text().size()));
    }
    // PrintToString writes control characters and zero bytes as escapes, so a failure shows which
    // case it was.
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
    EXPECT_EQ(columns, c.lone_cr_columns) << testing::PrintToString(c.bytes);
    // 0 can stand for no early end because lines count from 1.
    if (c.end_line == 0) {
      EXPECT_FALSE(lines.early_end().has_value()) << testing::PrintToString(c.bytes);
    } else {
      ASSERT_TRUE(lines.early_end().has_value()) << testing::PrintToString(c.bytes);
      EXPECT_EQ(lines.early_end()->line, c.end_line);
      EXPECT_EQ(lines.early_end()->column, c.end_column);
      EXPECT_EQ(lines.early_end()->lines_lost, c.lines_lost);
    }
  }
}

TEST(DataFileLines, LongLineKeepsItsStartAndItsLength) {
  TempFolder folder("pellim-lint-long-");
  // Longer than the start kept, yet whole in one read block, with either line end.
  for (const char* end : {"\n", "\r\n"}) {
    // Ten characters more than are kept, so text() must be cut while length() still gives the
    // whole.
    const std::string kept_and_more(pellim_lint::kKeptLineLength + 10, 'y');
    pellim_lint::DataFileLines lines(folder.Write("kept.M", kept_and_more + end + "M B 2" + end));
    ASSERT_TRUE(lines.Next());
    EXPECT_EQ(lines.length(), static_cast<std::int64_t>(kept_and_more.size()));
    EXPECT_EQ(lines.text(),
              std::string_view(kept_and_more).substr(0, pellim_lint::kKeptLineLength));
    // The next line begins after the long line's real end; the ten characters cut off must not
    // come back as a line of their own.
    ASSERT_TRUE(lines.Next());
    EXPECT_EQ(lines.text(), "M B 2");
    EXPECT_FALSE(lines.Next());
  }
  // 3,145,733 bytes, so its end does not fall on a multiple of 1 MiB.
  const std::string line(3 * (1 << 20) + 5, 'x');  // longer than a read block, too
  pellim_lint::DataFileLines lines(folder.Write("long.M", line + "\nM A            1\n"));
  ASSERT_TRUE(lines.Next());
  EXPECT_EQ(lines.length(), static_cast<std::int64_t>(line.size()));
  EXPECT_EQ(lines.text().size(), pellim_lint::kKeptLineLength);
  ASSERT_TRUE(lines.Next());
  EXPECT_EQ(lines.text(), "M A            1");
  // However many blocks the long line took, it counts as one line.
  EXPECT_EQ(lines.number(), 2);
}

// A backslash in the file is doubled, so that the four characters \x98 standing in a line cannot
// be mistaken for the escape of the byte 98.
TEST(ShownText, EscapesWhatCannotBeShown) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"M ALFA", "M ALFA"},
      {"\xC0\xE1\xA8", "\xD0\x90\xD0\xB1\xD0\x81"},  // code page 1251 to UTF-8
      {"a\tb\rc", "a\\tb\\rc"},
      {"\x98", "\\x98"},
      {std::string("\x01\x7F", 2), "\\x01\\x7F"},
      {"C:\\data", "C:\\\\data"},
  };
  for (const auto& c : cases) EXPECT_EQ(pellim_lint::ShownText(c.bytes), c.shown);
  // The limit applies to the text itself and the dots come on top: a limit of 3 gives six
  // characters.
  EXPECT_EQ(pellim_lint::ShownText("abcdef", 3), "abc...");
}

}  // namespace
