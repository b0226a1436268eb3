// The record reader over single lines: which sink calls each layout makes, in which order, and
// where a short line stops them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "import/record_reader.h"
#include "recording_sink.h"
#include "text/text_operations.h"

namespace {

using namespace Import;

using ::testing::ElementsAreArray;

// Runs single lines through ReadRecord into a fresh RecordingSink and compares the recorded events
// with a table row, exactly and in order. Each test builds its rows as Case values and hands them
// to ExpectCase, which first checks whether the call threw and then what the sink heard. No state
// passes from one row to the next, so rows can be added or reordered freely.
enum class Outcome { kReturns, kOutOfRange };

struct Case {
  const char* what;
  std::string line;
  // For a row marked kShort these are the calls made before the throw, not an empty list.
  std::vector<std::string> calls;
  Outcome outcome = Outcome::kReturns;
};

void ExpectCase(const Case& c) {
  // Every row fails at the same source lines below, so the trace is what tells which row it was.
  SCOPED_TRACE(std::string(c.what) + ": \"" + c.line + "\"");
  RecordingSink sink;
  if (c.outcome == Outcome::kOutOfRange) {
    EXPECT_THROW(ReadRecord(c.line, &sink), std::out_of_range);
  } else {
    EXPECT_NO_THROW(ReadRecord(c.line, &sink));
  }
  // Checked after a throw as well: "MABCDE" must leave SetName "ABCDE" in the sink and nothing
  // after it.
  EXPECT_THAT(sink.events, ElementsAreArray(c.calls));
}

constexpr Outcome kShort = Outcome::kOutOfRange;

TEST(RecordReaderTest, MLinesCompleteTheDriversRecord) {
  // Columns: code 1, name 2-7, value 8-18; nothing from 19 on counts.
  //  what, line, calls the line makes, and whether it ends with std::out_of_range
  const Case cases[] = {
      {"comma decimal", "M AB 1        12,5", {"SetName \"AB 1\"", "SetValue 12.5", "EndRecord"}},
      {"dot decimal", "MAB    12.5       ", {"SetName \"AB\"", "SetValue 12.5", "EndRecord"}},
      {"past column 18",
       "MNAME  -3.25xyz    99999",
       {"SetName \"NAME\"", "SetValue -3.25", "EndRecord"}},
      {"exactly 7", "MABCDEF", {"SetName \"ABCDEF\"", "SetValue 0", "EndRecord"}},
      {"blank value", "MX                 ", {"SetName \"X\"", "SetValue 0", "EndRecord"}},
      {"value cut at 11",
       "MX     12345678901234",
       {"SetName \"X\"", "SetValue 12345678901", "EndRecord"}},
      {"file bytes unconverted",
       "M\xC0\xC1 \xFF  1",
       {"SetName \"\\xC0\\xC1 \\xFF\"", "SetValue 1", "EndRecord"}},
      {"lone CR after the value",
       "MAB    12.5\r",
       {"SetName \"AB\"", "SetValue 12.5", "EndRecord"}},
      {"code alone", "M", {"SetName \"\""}, kShort},
      {"name partly there", "M A", {"SetName \"A\""}, kShort},
      {"6 characters", "MABCDE", {"SetName \"ABCDE\""}, kShort},
  };
  for (const Case& c : cases) ExpectCase(c);
}

// The second value is needed first, so a line too short for it reports neither. The 17 characters
// of "GNM          12.5" hold a whole first value, yet only the name arrives; at 18 the second
// field is empty and gives 0.
TEST(RecordReaderTest, GIKLinesBeginTheirOwnRecordAndGiveTheSecondValueFirst) {
  // Columns: code 1, name 2-7, first value 8-18, second value 19-29; nothing from 30 on counts.
  //  what, line, calls the line makes, and whether it ends with std::out_of_range
  const Case cases[] = {
      {"G full",
       "G NM   1.5        2,25       x",
       {"BeginRecord", "SetName \"NM\"", "SetValueB 2.25", "SetValueA 1.5", "SetKind 1",
        "EndRecord"}},
      {"I full",
       "II     1          2",
       {"BeginRecord", "SetName \"I\"", "SetValueB 2", "SetValueA 1", "SetKind 2", "EndRecord"}},
      {"K with both values",
       "K A B  ,5         -7.125     ",
       {"BeginRecord", "SetName \"A B\"", "SetValueB -7.125", "SetValueA 0.5", "SetKind 3",
        "EndRecord"}},
      {"G exactly 18",
       "GNM            7.5",
       {"BeginRecord", "SetName \"NM\"", "SetValueB 0", "SetValueA 7.5", "SetKind 1", "EndRecord"}},
      {"K second value partly there",
       "KNM              1  42",
       {"BeginRecord", "SetName \"NM\"", "SetValueB 42", "SetValueA 1", "SetKind 3", "EndRecord"}},
      {"G 17 characters", "GNM          12.5", {"BeginRecord", "SetName \"NM\""}, kShort},
      {"I 10 characters", "INAME  123", {"BeginRecord", "SetName \"NAME\""}, kShort},
      {"K code alone", "K", {"BeginRecord", "SetName \"\""}, kShort},
  };
  for (const Case& c : cases) ExpectCase(c);
}

// Codes are case-sensitive and must stand in the first column. Length doesn't matter here: "k"
// alone returns quietly where "K" alone throws.
TEST(RecordReaderTest, LinesOfOtherCodesMakeNoCall) {
  const char* const lines[] = {"",
                               "F NAME       1.0",
                               "m AB         1",
                               "g AB    1    2",
                               "i",
                               "k",
                               " M AB        1",
                               "1234567890",
                               "X",
                               "\r"};
  for (const char* line : lines) ExpectCase({"other code", line, {}});
}

TEST(RecordReaderTest, NameFieldIsTrimmedOfBlanksOnly) {
  std::string blanks = "      ";
  // The expected name comes from TrimSpaces itself, so the blank row below holds whatever trimming
  // makes of six blanks.
  TrimSpaces(blanks);
  const Case cases[] = {
      {"blanks both sides", "M A B  1", {"SetName \"A B\"", "SetValue 1", "EndRecord"}},
      {"tab stays", "M\tAB\t  1", {"SetName \"\\x09AB\\x09\"", "SetValue 1", "EndRecord"}},
      // A blank name field reaches the host as trimming leaves it.
      {"blank name", "M      2", {"SetName \"" + blanks + "\"", "SetValue 2", "EndRecord"}},
  };
  for (const Case& c : cases) ExpectCase(c);
}

}  // namespace
