// The import against the plainest composition of the text operations (reference_import.h) on
// generated texts of every line shape: the same sink calls, values bit for bit, the same
// failure. Under the runtime's default locale and under one whose decimal point is ','.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "recording_sink.h"
#include "reference_import.h"
#include "text_import.h"

namespace {

// Lines as data files have them and as they break: every record code and others, names with
// blanks, tabs, code page 1251 letters and zero bytes, numbers of every decimal form and junk,
// lines cut anywhere, carriage returns, blank lines, a last line with or without a line feed.
std::string GeneratedText(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* const kCodes[] = {"M", "G", "I", "K", "F", "*", " ", "m", "\xC0"};
  static const char* const kNames[] = {"ALFA  ", "  B   ",  "      ", "\xCA\xEE\xEB\xE1\xE0 ",
                                       "A B C ", "\tX    ", "ZZZZZZ", "1"};
  static const char* const kNumbers[] = {
      "     1234.5",  "       12,5",  "      -0,25", "          0", "           ", "  +.5      ",
      "1e3        ",  " 99999.999 ",  "12345678901", "   -7.     ", "  1,2.3    ", "  0x1A     ",
      "\t\t 42     ", "  5\r       ", "  -        ", "  123456789", "1.5E-3     ", "  12 34    "};
  std::string text;
  const int lines = 1 + pick(30);
  for (int i = 0; i < lines; ++i) {
    std::string line = kCodes[pick(std::size(kCodes))];
    line += kNames[pick(std::size(kNames))];
    line += kNumbers[pick(std::size(kNumbers))];
    line += kNumbers[pick(std::size(kNumbers))];
    if (pick(4) == 0) line.resize(static_cast<std::size_t>(pick(static_cast<int>(line.size()))));

    if (pick(10) == 0 && !line.empty()) {
      line[static_cast<std::size_t>(pick(static_cast<int>(line.size())))] = '\0';
    }
    if (pick(8) == 0) line += '\r';
    text += line;
    if (i + 1 < lines || pick(2) == 0) text += '\n';
  }
  return text;
}

struct Outcome {
  std::vector<std::string> events;
  std::string failure;  // the out_of_range's text, empty when the import completed
};

template <class Import>
Outcome Run(Import import, const std::string& text) {
  RecordingSink sink;
  Outcome outcome;
  try {
    import(text, "data", &sink);
  } catch (const std::out_of_range& error) {
    outcome.failure = error.what();
  }
  outcome.events = sink.events;
  return outcome;
}

void ExpectSameAsReference(int count) {
  std::mt19937 random(20250107u);
  int failures = 0;
  for (int i = 0; i < count && failures < 5; ++i) {
    const std::string text = GeneratedText(random);
    const Outcome expected = Run(ReferenceImport, text);
    // The text whole, and in pieces as a data file comes through the buffer: lines and
    // records cut by the pieces' ends anywhere.
    const std::size_t piece_size = i % 2 == 0 ? SIZE_MAX : static_cast<std::size_t>(1 + i % 40);
    const Outcome actual = Run([&](std::string_view t, const std::string& name,
                                   IImportSink* sink) { ImportText(t, name, sink, piece_size); },
                               text);
    if (actual.events != expected.events || actual.failure != expected.failure) {
      ++failures;
      std::size_t first = 0;
      while (first < actual.events.size() && first < expected.events.size() &&
             actual.events[first] == expected.events[first]) {
        ++first;
      }
      ADD_FAILURE() << "text " << i << " differs from call " << first << ": import "
                    << (first < actual.events.size() ? actual.events[first] : "(end)")
                    << ", reference "
                    << (first < expected.events.size() ? expected.events[first] : "(end)")
                    << "; failures \"" << actual.failure << "\" and \"" << expected.failure << "\"";
    }
  }
}

class ImportReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::setlocale(LC_NUMERIC, nullptr); }
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(ImportReferenceTest, MakesTheCallsOfThePlainComposition) {
  std::setlocale(LC_NUMERIC, "C");
  ExpectSameAsReference(3000);
}

TEST_F(ImportReferenceTest, MakesTheCallsOfThePlainCompositionUnderACommaLocale) {
  for (const char* name : {
#ifdef _WIN32
           "Russian",
           "German",
           ".1251",
#else
           "de_DE.UTF-8",
           "ru_RU.UTF-8",
           "fr_FR.UTF-8",
           "de_DE.utf8",
           "ru_RU.utf8",
#endif
       }) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      SCOPED_TRACE(name);
      ExpectSameAsReference(3000);
      return;
    }
  }
  GTEST_SKIP() << "no locale with ',' as decimal point is installed here";
}

}  // namespace
