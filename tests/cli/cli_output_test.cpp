// pellim's output: numbers, the three formats, and the text conversions behind them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/encoding.h"
#include "cli/field_texts.h"
#include "cli/formatting_pipeline.h"
#include "cli/output_formats.h"
#include "cli/table_writer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

using namespace pellim_cli;

TEST(FormatNumberTest, ShortestFormThatReadsBack) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      //  value                  text
      {12.5, "12.5"},
      {0.1, "0.1"},
      {-3.25, "-3.25"},
      {1234.56, "1234.56"},
      {725, "725"},
      {0.001, "0.001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e300, "1e+300"},
      {-0.0, "-0"},
      {5e-324, "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST(FormatNumberTest, EveryDoubleReadsBackExactly) {
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // A NaN would fail the comparison below however it was written, since it is unequal to itself;
    // infinities are left out with it.
    if (!std::isfinite(value)) continue;
    const std::string text = FormatNumber(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

// The numbers of a data file take a quicker way than std::to_chars; it must write exactly the
// same text. Numbers as the 11-character fields hold them, then any double at all.
TEST(FormatNumberTest, WritesWhatToCharsWrites) {
  auto to_chars = [](double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  };
  std::mt19937_64 random(7);
  char field[32];
  for (int i = 0; i < 300000; ++i) {
    // Up to eleven characters: a sign, digits, a point somewhere among them.
    const int digits = 1 + static_cast<int>(random() % 10);
    // A point equal to digits is never reached by the loop, which leaves a whole number; 0 puts it
    // first, as in .407, which strtod reads too. Digits 3 and point 1 may give -4.07.
    const int point = static_cast<int>(random() % (digits + 1));
    std::size_t n = 0;
    if (random() % 4 == 0) field[n++] = '-';
    for (int d = 0; d < digits; ++d) {
      if (d == point && n < 10) field[n++] = '.';
      field[n++] = static_cast<char>('0' + random() % 10);
    }
    field[n] = '\0';
    const double value = std::strtod(field, nullptr);
    ASSERT_EQ(FormatNumber(value), to_chars(value)) << field;
  }
  // Edges of the choice of form and of whole numbers: 100000 is longer than 1e+05, 0.00012 is as
  // long as 1.2e-04 and stays fixed, and 281474976710656 is 2^48, listed with the integer below
  // it.
  for (double value :
       {0.1 + 0.2, 1e15, 1e16, 100000.0, 0.0001, 0.00012, 1e-5, 0.000012345, 281474976710655.0,
        281474976710656.0, 99999.99999, 9.999999999999999, -0.0, 0.0, 5e-324, 1e22}) {
    EXPECT_EQ(FormatNumber(value), to_chars(value)) << value;
  }
  for (int i = 0; i < 300000; ++i) {
    // Any bits, then bits with an exponent of 2^-20 to 2^50, around the quicker way's range.
    std::uint64_t bits = random();
    // The mask keeps the sign and the 52 fraction bits; the exponent field becomes 1003 to 1073,
    // which less the bias of 1023 is -20 to 50. NaN and infinity may stay in the even rounds,
    // because texts are compared here, not numbers.
    if (i % 2 == 1) bits = (bits & 0x800FFFFFFFFFFFFFu) | ((1003u + bits % 71) << 52);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    ASSERT_EQ(FormatNumber(value), to_chars(value)) << bits;
  }
}

// Line numbers and kinds are written by hand, two digits at a time: every count of digits, its
// edges, zero and the negative ones must come out as std::to_chars writes them.
TEST(IntegerTextTest, WritesWhatToCharsWrites) {
  std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min(), -1};
  for (std::int64_t power = 1;; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, -power});
    // Checked before the multiplication, which would overflow after 10^18. That power, the first
    // of 19 digits, has been added by then.
    if (power > std::numeric_limits<std::int64_t>::max() / 10) break;
  }
  for (const std::int64_t value : values) {
    char expected[32];
    const auto result = std::to_chars(expected, expected + sizeof expected, value);
    NumberBuffer buffer;
    EXPECT_EQ(IntegerText(value, buffer), std::string_view(expected, result.ptr)) << value;
  }
}

// Builds a record with a single value; value_a, value_b and kind stay as Record makes them, and
// the writers are expected to treat them as absent.
Record M(std::int64_t line, std::string name, double value) {
  Record r;
  r.line = line, r.code = 'M', r.name = std::move(name), r.value = value;
  return r;
}

Record G(std::int64_t line, std::string name, double a, double b) {
  Record r;
  r.line = line, r.code = 'G', r.name = std::move(name), r.value_a = a, r.value_b = b, r.kind = 1;
  return r;
}

// Runs a new writer over one file's records and returns all it wrote, what Begin puts first
// included. The text is copied because out is gone after the return.
std::string Write(OutputFormat format, std::string_view file, const std::vector<Record>& records,
                  NameEncoding encoding = NameEncoding::kUtf8) {
  auto writer = MakeRecordWriter(format, encoding);
  OutputText out;
  writer->Begin(out);
  writer->WriteFile(file, records, out);
  return std::string(out.view());
}

// A row keeps its place for each of the eight fields: M ends in three commas for the missing ones,
// and G has two commas together where value would stand.
TEST(CsvWriterTest, HeaderThenOneRowPerRecordWithEmptyFieldsWhereTheRecordHasNone) {
  EXPECT_EQ(Write(OutputFormat::kCsv, "a.M", {M(2, "AB 1", 12.5), G(3, "CD", 1, -2)}),
            "file,line,code,name,value,value_a,value_b,kind\n"
            "a.M,2,M,AB 1,12.5,,,\n"
            "a.M,3,G,CD,,1,-2,1\n");
}

// A quote inside a field is doubled and the whole field quoted. A lone carriage return is enough
// to need quotes, while outer blanks and an empty name are written bare.
TEST(CsvWriterTest, QuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
  const struct {
    const char* name;
    const char* field;
  } cases[] = {
      //  name          field as written
      {"a,b", "\"a,b\""},
      {"say \"x\"", "\"say \"\"x\"\"\""},
      {"cr\r", "\"cr\r\""},
      {" blank ", " blank "},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        Write(OutputFormat::kCsv, "f", {M(1, c.name, 1)}),
        "file,line,code,name,value,value_a,value_b,kind\nf,1,M," + std::string(c.field) + ",1,,,\n")
        << c.name;
  }
  EXPECT_EQ(Write(OutputFormat::kCsv, "dir, with comma/x.M", {}),
            "file,line,code,name,value,value_a,value_b,kind\n");
  EXPECT_THAT(Write(OutputFormat::kCsv, "dir, with comma/x.M", {M(1, "A", 1)}),
              ::testing::HasSubstr("\n\"dir, with comma/x.M\",1,M,A,1,,,\n"));
}

TEST(JsonLinesWriterTest, OneObjectPerRecordWithoutTheFieldsItLacks) {
  EXPECT_EQ(Write(OutputFormat::kJsonl, "a.M", {M(2, "AB", 12.5), G(3, "CD", 1, -2)}),
            "{\"file\":\"a.M\",\"line\":2,\"code\":\"M\",\"name\":\"AB\",\"value\":12.5}\n"
            "{\"file\":\"a.M\",\"line\":3,\"code\":\"G\",\"name\":\"CD\",\"value_a\":1,"
            "\"value_b\":-2,\"kind\":1}\n");
}

// JSON has no literal for infinity, so the key stays with null as its value, unlike a field the
// record lacks, whose key is left out too.
TEST(JsonLinesWriterTest, EscapesNamesAndWritesNullForNumbersBeyondADouble) {
  const std::string line = Write(OutputFormat::kJsonl, "C:\\data\\x.M",
                                 {M(1, "q\"b\\\t\x01", std::numeric_limits<double>::infinity())});
  EXPECT_EQ(line,
            "{\"file\":\"C:\\\\data\\\\x.M\",\"line\":1,\"code\":\"M\","
            "\"name\":\"q\\\"b\\\\\\t\\u0001\",\"value\":null}\n");
}

// Text is padded on the right, numbers on the left, and a row ends after its last field without
// trailing blanks. Counted in bytes, the first name would be ten wide and push the value columns
// out.
TEST(TableWriterTest, AlignsColumnsByCharactersNotBytes) {
  // "Колба" is five characters in ten UTF-8 bytes.
  const std::string table = Write(OutputFormat::kTable, "a.M",
                                  {M(2, "\xd0\x9a\xd0\xbe\xd0\xbb\xd0\xb1\xd0\xb0", -3.25),
                                   M(10, "ALFA", 12.5), G(11, "BETA", 1234.56, 0.5)});
  EXPECT_EQ(table,
            "file  line  code  name   value  value_a  value_b  kind\n"
            "a.M      2  M     \xd0\x9a\xd0\xbe\xd0\xbb\xd0\xb1\xd0\xb0  -3.25\n"
            "a.M     10  M     ALFA    12.5\n"
            "a.M     11  G     BETA          1234.56      0.5     1\n");
}

// Beyond the look-ahead the columns are wide enough for whatever the data file's fields hold,
// so rows that come later, with the longest name and number, still line up; a number beyond
// even that is written whole.
TEST(TableWriterTest, ALongFileGetsColumnsForAnyFieldItsDataCanHold) {
  // The writer is driven step by step because the number given to BeginFile matters: 1234567 has
  // seven digits, and the line column expected below is seven wide, just enough for 9999999.
  auto writer = MakeRecordWriter(OutputFormat::kTable, NameEncoding::kUtf8);
  OutputText out;
  writer->BeginFile("a.M", 1234567, out);
  // One row more than the look-ahead, all of them short, so that the widths are settled before the
  // long name and number arrive.
  for (std::size_t i = 1; i <= kTableLookAhead + 1; ++i) {
    writer->Write(M(static_cast<std::int64_t>(i), "A", 1), out);
  }
  // "Колбас", six characters.
  writer->Write(M(9999999, "\xd0\x9a\xd0\xbe\xd0\xbb\xd0\xb1\xd0\xb0\xd1\x81", -0.123456789), out);
  writer->Write(G(9999999, "B", 0x1.23456789abcdep-1000, 2), out);
  writer->EndFile(true, out);

  std::istringstream table{std::string(out.view())};
  std::vector<std::string> rows;
  for (std::string row; std::getline(table, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), kTableLookAhead + 4);
  EXPECT_EQ(rows[0], "file     line  code  name           value       value_a       value_b  kind");
  EXPECT_EQ(rows[1], "a.M         1  M     A                  1");
  EXPECT_EQ(rows[rows.size() - 2],
            "a.M   9999999  M     \xd0\x9a\xd0\xbe\xd0\xbb\xd0\xb1\xd0\xb0\xd1\x81  -0.123456789");
  // The name's column, then the empty value's, then value_a without room to spare.
  EXPECT_EQ(rows.back(), "a.M   9999999  G     B" + std::string(5 + 2 + 12 + 2, ' ') +
                             FormatNumber(0x1.23456789abcdep-1000) + "             2     1");
}

// The three raw bytes get one blank to match ABCD, then two between the columns and four before
// the 1 in its five-wide column: seven blanks in the expected row.
TEST(TableWriterTest, RawNamesCountOneColumnPerByte) {
  // As UTF-8 the two last bytes would read as continuation bytes, one column for all three.
  const std::string table =
      Write(OutputFormat::kTable, "a.M", {M(1, "\xca\xa8\xb8", 1), M(2, "ABCD", 2)},
            NameEncoding::kCp1251);
  EXPECT_EQ(table,
            "file  line  code  name  value  value_a  value_b  kind\n"
            "a.M      1  M     \xca\xa8\xb8       1\n"
            "a.M      2  M     ABCD      2\n");
}

TEST(Cp1251ToUtf8Test, ConvertsCyrillicAndRefusesTheUndefinedByte) {
  EXPECT_EQ(Cp1251ToUtf8("\xcf\xf0\xee\xe1\xe0 1"), "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb1\xd0\xb0 1");
  EXPECT_EQ(Cp1251ToUtf8("\xa8\xb8\xb9"), "\xd0\x81\xd1\x91\xe2\x84\x96");  // Ё ё №
  EXPECT_EQ(Cp1251ToUtf8(""), "");
  EXPECT_EQ(Cp1251ToUtf8("AB\x98"), std::nullopt);
  // Every other byte has a character.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    const std::string one(1, static_cast<char>(byte));
    const std::optional<std::string> utf8 = Cp1251ToUtf8(one);
    ASSERT_TRUE(utf8) << byte;
    // Each of these characters fits one wide character even where wchar_t has 16 bits. Text that
    // failed to decode would count as size 0 and fail here.
    EXPECT_EQ(Utf8ToWide(*utf8).value_or(L"").size(), 1u) << byte;
  }
}

// The dump's pipeline against the writer fed all at once: the same bytes, across many blocks and
// two files, and a name that cannot be converted ends its file's output on the record before.
std::string ReadBack(std::FILE* file) {
  std::string text;
  // The stream was last written to, and C requires a flush or a repositioning before it is read;
  // this does that and returns to the start.
  std::rewind(file);
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  return text;
}

TEST(FormattingPipelineTest, WritesWhatTheWriterWritesAndStopsAtAnUnconvertibleName) {
  std::vector<Record> records;
  for (int i = 1; i <= 3 * static_cast<int>(kRecordsPerBlock) + 5; ++i) {
    records.push_back(i % 3 == 0 ? G(i, "\xc1\xe0\xea", i * 0.25, -i) : M(i, "AB", i + 0.5));
  }
  // The writer gets names already in UTF-8, while the pipeline below gets the raw ones and must
  // convert them itself to arrive at the same bytes.
  std::vector<Record> converted = records;
  for (Record& record : converted) record.name = *Cp1251ToUtf8(record.name);
  for (OutputFormat format : {OutputFormat::kTable, OutputFormat::kCsv, OutputFormat::kJsonl}) {
    SCOPED_TRACE(static_cast<int>(format));
    std::string expected;
    {
      auto writer = MakeRecordWriter(format, NameEncoding::kUtf8);
      OutputText out;
      writer->Begin(out);
      writer->BeginFile("a.M", 1000000, out);
      for (const Record& record : converted) writer->Write(record, out);
      writer->EndFile(true, out);
      writer->BeginFile("b.M", 100, out);
      writer->Write(converted[0], out);
      writer->EndFile(true, out);
      expected = out.view();
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
      // Begin is not called here, so what it put into expected has to come from the pipeline
      // unasked. The pipeline is destroyed at the end of this block, before the file is read back;
      // reading sooner could miss output it still held.
      auto writer = MakeRecordWriter(format, NameEncoding::kUtf8);
      FormattingPipeline pipeline(*writer, NameEncoding::kUtf8, file);
      pipeline.BeginFile("a.M");
      pipeline.Start(1000000);
      // A copy goes to Take, so records keeps its raw names for b.M and for the next format,
      // whatever Take does with its argument.
      for (Record record : records) ASSERT_TRUE(pipeline.Take(record));
      pipeline.EndFile(true);
      EXPECT_EQ(pipeline.records_written(), static_cast<std::int64_t>(records.size()));
      pipeline.BeginFile("b.M");
      pipeline.Start(100);
      Record first = records[0];
      ASSERT_TRUE(pipeline.Take(first));
      Record bad = M(2, "A\x98", 1);
      EXPECT_FALSE(pipeline.Take(bad));
      pipeline.EndFile(true);
      EXPECT_EQ(pipeline.unconvertible_line(), 2);
      // The count starts again with each file, and the refused record is not in it.
      EXPECT_EQ(pipeline.records_written(), 1);
    }
    EXPECT_EQ(ReadBack(file), expected);
    std::fclose(file);
  }
}

// The table of code page 1251 against the platform's own converter, byte by byte.
std::optional<std::string> PlatformCp1251ToUtf8(char byte) {
#ifdef _WIN32
  wchar_t wide[4];
  // The flag makes the call fail on a byte without a character instead of putting in a substitute.
  const int length = MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &byte, 1, wide, 4);
  if (length <= 0) return std::nullopt;
  return WideToUtf8(std::wstring_view(wide, static_cast<std::size_t>(length)));
#else
  iconv_t converter = iconv_open("UTF-8", "CP1251");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char out[8];
  char* in_pointer = &byte;
  std::size_t in_left = 1;
  char* out_pointer = out;
  std::size_t out_left = sizeof out;
  const std::size_t result = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  // iconv lowers out_left by the bytes it writes: a character of three bytes leaves 5 of the 8,
  // and 8 - 5 gives its length.
  return std::string(out, sizeof out - out_left);
#endif
}

TEST(Cp1251ToUtf8Test, EveryByteConvertsAsThePlatformConvertsIt) {
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x98) continue;  // the platforms differ on it; refused above
    const char one = static_cast<char>(byte);
    EXPECT_EQ(Cp1251ToUtf8(std::string_view(&one, 1)), PlatformCp1251ToUtf8(one)) << byte;
  }
}

TEST(Utf8ToWideTest, DecodesWellFormedTextAndRefusesTheRest) {
  EXPECT_EQ(Utf8ToWide("\xd0\x9f\xd1\x80.M"), std::wstring(L"\u041f\u0440.M"));
  const std::optional<std::wstring> astral = Utf8ToWide("\xf0\x9f\x98\x80");
  ASSERT_TRUE(astral);
  // U+1F600 needs a surrogate pair where wchar_t has 16 bits and one unit where it has 32;
  // WideToUtf8 must give back the same four bytes from either.
  EXPECT_EQ(astral->size(), sizeof(wchar_t) == 2 ? 2u : 1u);
  EXPECT_EQ(WideToUtf8(*astral), "\xf0\x9f\x98\x80");
  // In order: an overlong slash, an encoded surrogate, a lead byte cut short, a byte UTF-8 does
  // not use, a continuation byte without a lead, and U+110000, one past the last code point.
  for (const char* bad :
       {"\xc0\xaf", "\xed\xa0\x80", "\xd0", "\xff", "a\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_EQ(Utf8ToWide(bad), std::nullopt) << ::testing::PrintToString(bad);
  }
}

TEST(WideToUtf8Test, RefusesUnpairedSurrogates) {
  // With 16 bits, a high half and a low half are each refused when alone. With 32 bits there are
  // no pairs, so a surrogate value is refused as such, and 0x110000, too large for 16 bits, tests
  // the upper limit.
  if constexpr (sizeof(wchar_t) == 2) {
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), std::nullopt);
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xDC00))), std::nullopt);
  } else {
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), std::nullopt);
    EXPECT_EQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0x110000))), std::nullopt);
  }
}

}  // namespace
