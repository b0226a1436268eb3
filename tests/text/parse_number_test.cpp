// Number fields with '.' or ',' as decimal separator, under the runtime's default locale and
// under a host locale whose decimal point is ','. The reference value is always atof's.

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/number_reading.h"
#include "text/text_operations.h"

namespace {

using Text::DecimalPoint;
using Text::ReadNumberAsWritten;

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

std::string WithDecimalPoint(std::string text, char point) {
  for (char& c : text) {
    if (c == '.' || c == ',') c = point;
  }
  return text;
}

char CurrentDecimalPoint() { return std::localeconv()->decimal_point[0]; }

// Each test leaves the runtime's numeric locale as it found it, even when it fails.
class NumberLocale : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::setlocale(LC_NUMERIC, nullptr); }
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }

 public:
  // Switches to a locale whose decimal point is ',' and names it, or answers nullopt when
  // this system has none.
  static std::optional<std::string> UseCommaLocale() {
    static const char* const kCandidates[] = {
#ifdef _WIN32
        "Russian", "German", ".1251", "ru-RU", "de-DE",
#else
        "de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "ru_RU.utf8",
        "fr_FR.utf8",  "de_DE",       "ru_RU",       "fr_FR",
#endif
    };
    for (const char* name : kCandidates) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr && CurrentDecimalPoint() == ',') {
        return name;
      }
    }
    std::setlocale(LC_NUMERIC, "C");
    return std::nullopt;
  }

 private:
  std::string saved_;
};

struct Case {
  const char* field;
  double value;
};

// Fields as the value columns hold them, and the value each must read as.
//     field                       value
const Case kCases[] = {
    {"12,5", 12.5},
    {"12.5", 12.5},
    {"   12,5    ", 12.5},
    {"-1234.5678 ", -1234.5678},
    {"0.000123456", 0.000123456},
    {"0,1", 0.1},
    {"", 0.0},
    {"           ", 0.0},
    {"abc", 0.0},
    {"  -3.25xyz", -3.25},
    {"1,234.5", 1.234},  // the second separator ends the number
    {"12.5\r", 12.5},    // a carriage return left on the line
    {"1 000,5", 1.0},    // so does a blank
    {"\t\n\v\f 7", 7.0},
    {"+.5", 0.5},
    {"5.", 5.0},
    {".", 0.0},
    {"-", 0.0},
    {"- 5", 0.0},
    {"1.2.3", 1.2},
    {"1e3", 1000.0},
    {"1.5E-3", 0.0015},
    {"2e", 2.0},  // an exponent needs a digit, else it is trailing junk
    {"2e+", 2.0},
    {"2E-x", 2.0},
    {"007", 7.0},
    {"-0", -0.0},
    {"-0,000", -0.0},
    {"0e999", 0.0},
    {"9007199254740993", 9007199254740993.0},  // 2^53 + 1 rounds to even
    {"12345678901234567890123", 12345678901234567890123.0},
    {"1e22", 1e22},
    {"1e23", 1e23},
    {"3,14159265358979323846", 3.14159265358979323846},
    // Forms other than decimal notation read as what their decimal start says.
    {"0x1A", 0.0},
    {"inf", 0.0},
    {"-nan", 0.0},
};

// ReadNumberAsWritten of field as a view into a line that goes on with digits: it must read the
// field alone, as ParseNumber reads a copy of it.
double ReadNumberInALine(const std::string& field) {
  const std::string line = field + "987654321";
  return ReadNumberAsWritten(std::string_view(line).substr(0, field.size()));
}

void ExpectTableReads(char point) {
  for (const Case& c : kCases) {
    std::string field = c.field;
    const double value = ParseNumber(field);
    EXPECT_EQ(Bits(value), Bits(c.value))
        << "field \"" << c.field << "\" read " << value << ", expected " << c.value;
    // The caller keeps the rewritten field.
    EXPECT_EQ(field, WithDecimalPoint(c.field, point)) << "field \"" << c.field << "\"";
    EXPECT_EQ(Bits(ReadNumberInALine(c.field)), Bits(c.value)) << "field \"" << c.field << "\"";
  }
}

TEST_F(NumberLocale, FieldsReadTheSameWithEitherSeparator) {
  std::setlocale(LC_NUMERIC, "C");
  ExpectTableReads('.');
}

TEST_F(NumberLocale, FieldsReadTheSameUnderACommaLocale) {
  const auto name = UseCommaLocale();
  if (!name) GTEST_SKIP() << "no locale with ',' as decimal point is installed here";
  SCOPED_TRACE("locale " + *name);
  ExpectTableReads(',');
}

// A decimal point taken once (the import takes it at its start) and a locale that changes
// between '.' and ',' afterwards: each field must still read as ParseNumber reads it now. The
// fields that go to atof ("3,14159..." has too many digits for our readers) show a reader that
// hands atof a field rewritten to the point taken before, which atof then reads only up to it.
TEST_F(NumberLocale, FieldsReadTheSameAfterTheLocaleChangedFromThePointTaken) {
  std::setlocale(LC_NUMERIC, "C");
  const DecimalPoint dot = DecimalPoint::OfCurrentLocale();
  const auto name = UseCommaLocale();
  if (!name) GTEST_SKIP() << "no locale with ',' as decimal point is installed here";
  const DecimalPoint comma = DecimalPoint::OfCurrentLocale();
  ASSERT_TRUE(dot.is_separator() && dot.first() == '.');
  ASSERT_TRUE(comma.is_separator() && comma.first() == ',');
  for (const char* now : {"C", name->c_str()}) {
    std::setlocale(LC_NUMERIC, now);
    for (const DecimalPoint taken : {dot, comma}) {
      for (const Case& c : kCases) {
        const std::string field = c.field;
        const std::string line = field + "987654321";
        const double read =
            ReadNumberAsWritten(std::string_view(line).substr(0, field.size()), taken);
        EXPECT_EQ(Bits(read), Bits(c.value)) << "field \"" << c.field << "\", locale " << now
                                             << ", point taken '" << taken.first() << "'";
      }
    }
  }
}

// Decimal fields of every shape the generator can make: blanks, signs, up to 20 integer and
// fraction digits, either separator, exponents small and large, and junk after the number.
std::vector<std::string> GeneratedFields(std::size_t count) {
  std::mt19937 random(20240611u);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto digits = [&](std::string& out, int n) {
    for (int i = 0; i < n; ++i) out += static_cast<char>('0' + pick(10));
  };
  static const char* const kJunk[] = {"",   "",   "",   " ", "   ", "x",
                                      "\r", ",5", ".7", "e", "e+",  "-"};
  std::vector<std::string> fields;
  fields.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string f;
    f.append(static_cast<std::size_t>(pick(4)), pick(5) == 0 ? '\t' : ' ');
    if (const int sign = pick(3); sign > 0) f += sign == 1 ? '-' : '+';
    if (pick(4) == 0) f.append(static_cast<std::size_t>(pick(4)), '0');
    digits(f, pick(21));
    if (pick(3) != 0) {
      f += pick(2) == 0 ? '.' : ',';
      if (pick(4) == 0) f.append(static_cast<std::size_t>(pick(6)), '0');
      digits(f, pick(21));
    }
    if (pick(3) == 0) {
      f += pick(2) == 0 ? 'e' : 'E';
      if (const int sign = pick(3); sign > 0) f += sign == 1 ? '-' : '+';
      digits(f, pick(5) == 0 ? 3 : 1 + pick(2));
    }
    f += kJunk[pick(static_cast<int>(std::size(kJunk)))];
    fields.push_back(std::move(f));
  }
  return fields;
}

constexpr std::size_t kGeneratedCount = 50000;

// ParseNumber's value of every field, checked against atof of the rewritten text, and
// ReadNumberAsWritten's, which must be the same.
std::vector<double> ExpectAgreesWithAtof(const std::vector<std::string>& fields) {
  const char point = CurrentDecimalPoint();
  std::vector<double> values;
  values.reserve(fields.size());
  int failures = 0;
  for (const std::string& original : fields) {
    std::string field = original;
    const double value = ParseNumber(field);
    const std::string rewritten = WithDecimalPoint(original, point);
    const double reference = std::atof(rewritten.c_str());
    const double read = ReadNumberInALine(original);
    if (Bits(value) != Bits(reference) || field != rewritten || Bits(read) != Bits(reference)) {
      ADD_FAILURE() << "field \"" << original << "\" read " << value << " as \"" << field
                    << "\", read in a line " << read << ", atof reads " << reference;
      if (++failures == 20) break;
    }
    values.push_back(value);
  }
  return values;
}

TEST_F(NumberLocale, GeneratedDecimalFieldsReadAsAtofReadsThem) {
  std::setlocale(LC_NUMERIC, "C");
  ExpectAgreesWithAtof(GeneratedFields(kGeneratedCount));
}

// Each field reads as atof reads it under "C" and under a locale whose decimal point is ',', and
// to the same bits under both. Skips the second half where no such locale is installed.
void ExpectAgreesWithAtofUnderEitherDecimalPoint(const std::vector<std::string>& fields) {
  std::setlocale(LC_NUMERIC, "C");
  const std::vector<double> with_point = ExpectAgreesWithAtof(fields);

  const auto name = NumberLocale::UseCommaLocale();
  if (!name) GTEST_SKIP() << "no locale with ',' as decimal point is installed here";
  SCOPED_TRACE("locale " + *name);
  const std::vector<double> with_comma = ExpectAgreesWithAtof(fields);
  ASSERT_EQ(with_comma.size(), with_point.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    ASSERT_EQ(Bits(with_comma[i]), Bits(with_point[i])) << "field \"" << fields[i] << "\"";
  }
}

TEST_F(NumberLocale, GeneratedDecimalFieldsReadTheSameUnderACommaLocale) {
  ExpectAgreesWithAtofUnderEitherDecimalPoint(GeneratedFields(kGeneratedCount));
}

// Numbers right-aligned in fields of 1 to 16 bytes, as the data file's columns hold them:
// every count of digits up to 9, the separator at every place among them or none, with and
// without a sign, digits that vary from field to field and leading zeros among them.
std::vector<std::string> RightAlignedFields() {
  std::mt19937 random(20261218u);
  std::vector<std::string> fields;
  for (std::size_t width = 1; width <= 16; ++width) {
    for (int count = 1; count <= 9; ++count) {
      for (int point = -1; point <= count; ++point) {  // -1: no separator
        for (const char* sign : {"", "-", "+"}) {
          for (int variant = 0; variant < 2; ++variant) {
            std::string number = sign;
            for (int i = 0; i < count; ++i) {
              if (i == point) number += variant == 0 ? ',' : '.';
              number += static_cast<char>('0' + (variant == 1 && i == 0 ? 0 : random() % 10));
            }
            if (point == count) number += variant == 0 ? '.' : ',';
            if (number.size() > width) continue;
            fields.push_back(std::string(width - number.size(), ' ') + number);
          }
        }
      }
    }
  }
  return fields;
}

TEST_F(NumberLocale, RightAlignedFieldsReadAsAtofReadsThemUnderEitherDecimalPoint) {
  ExpectAgreesWithAtofUnderEitherDecimalPoint(RightAlignedFields());
}

// Fields of the columns' width, 11 bytes, that are mostly right-aligned numbers but often
// not quite: a blank, sign, second separator, exponent, tab or other byte among the digits, a
// separator or blank at the end, nine or more digits. Each must read as atof reads it, whichever
// reader takes it or turns it down.
std::vector<std::string> NearlyColumnFields() {
  std::mt19937 random(20261219u);
  static constexpr char kOdd[] = " .,+-eE\t/";
  std::vector<std::string> fields;
  for (int i = 0; i < 100000; ++i) {
    const std::size_t length = 1 + random() % 11;
    std::string field(11 - length, ' ');
    for (std::size_t k = 0; k < length; ++k) {
      field += random() % 6 == 0 ? kOdd[random() % (sizeof kOdd - 1)]
                                 : static_cast<char>('0' + random() % 10);
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

TEST_F(NumberLocale, NearlyColumnFieldsReadAsAtofReadsThem) {
  ExpectAgreesWithAtofUnderEitherDecimalPoint(NearlyColumnFields());
}

}  // namespace
