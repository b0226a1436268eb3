// The lint engine with the real plug-in module: the fixture table (lint/findings.csv, which the
// Python package reads too) gives, for each small fixture, every finding it must give and no
// other; the samples, with legacy padding at their end, give none.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/lint/lint.h"
#include "host/plugin_module.h"
#include "temp_folder.h"

namespace {

using pellim_lint::Finding;
using pellim_lint::LintFile;
using pellim_lint::LintOptions;
using pellim_lint::LintOutcome;

// PELLIM_SOURCE_DIR comes from the build, so these tests read the fixtures and examples from the
// source tree while they run, not from the build folder.
const std::filesystem::path kSourceDir(PELLIM_SOURCE_DIR);
// Built from kSourceDir and so has to stay below it: variables of one source file are initialised
// in the order in which they are declared.
const std::filesystem::path kFixtures = kSourceDir / "tests" / "cli" / "lint";

// line, rule, severity
using Row = std::tuple<std::int64_t, std::string, std::string>;

// Keeps the findings in the order they are handed over. A test that cares about order reads
// findings itself; one that compares with a table uses Rows().
class Recorder final : public pellim_lint::FindingReceiver {
 public:
  void Take(const Finding& finding) override { findings.push_back(finding); }
  // Reduces each finding to what the table holds and sorts by line, then rule, then severity. The
  // comparison therefore ignores the order of arrival, but a finding given twice still counts
  // twice.
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (const Finding& f : findings) {
      rows.emplace_back(f.line, std::string(f.rule),
                        std::string(pellim_lint::SeverityName(f.severity)));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<Finding> findings;
};

// The wide form of a path, the form in which the plug-in's Import takes it.
std::wstring Wide(const std::filesystem::path& path) {
#ifdef _WIN32
  return path.wstring();
#else
  const std::string bytes = path.string();  // the test's paths are ASCII
  // Widens byte by byte, which is right for ASCII alone: a character of several bytes would become
  // several wide characters.
  return std::wstring(bytes.begin(), bytes.end());
#endif
}

// Reads fixture, line, rule and severity, split at plain commas without any quoting, so no field
// may contain a comma. A row "x.M,3,blank-number,warning" adds (3, blank-number, warning) under
// "x.M". A file that cannot be opened gives an empty table. Since an entry arises only from a row,
// a fixture in the table has at least one finding.
std::map<std::string, std::vector<Row>> FixtureTable() {
  std::ifstream in(kFixtures / "findings.csv");
  std::map<std::string, std::vector<Row>> table;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::stringstream fields(line);
    std::string fixture, number, rule, severity;
    std::getline(fields, fixture, ',');
    std::getline(fields, number, ',');
    std::getline(fields, rule, ',');
    std::getline(fields, severity, ',');
    // std::stoll throws on a field that does not begin with a number, so the table may hold no
    // blank lines.
    table[fixture].emplace_back(std::stoll(number), rule, severity);
  }
  // The same order as Recorder::Rows() gives, so that the two compare with a plain ==.
  for (auto& [fixture, rows] : table) std::sort(rows.begin(), rows.end());
  return table;
}

// GoogleTest makes a new object of this class for each test, so every test loads the module and
// makes its plug-in object afresh.
class LintEngine : public testing::Test {
 protected:
  LintOutcome Lint(const std::filesystem::path& file, Recorder& recorder,
                   const LintOptions& options = {}) {
    return LintFile(module_.plugin(), file, Wide(file), recorder, options);
  }
  Host::LoadedPlugin module_{Host::ModuleBesideProgram()};
};

TEST_F(LintEngine, EachFixtureGivesExactlyTheFindingsOfTheTable) {
  const std::map<std::string, std::vector<Row>> table = FixtureTable();
  // An unreadable table would be empty, and the loop below would then pass without checking
  // anything.
  ASSERT_GE(table.size(), 10u);
  for (const auto& [fixture, expected] : table) {
    Recorder recorder;
    const LintOutcome outcome = Lint(kFixtures / fixture, recorder);
    // Checked beside the rows, so that a lint that broke off is reported as such and not just as
    // missing findings.
    EXPECT_EQ(outcome.problem, "") << fixture;
    EXPECT_EQ(recorder.Rows(), expected) << fixture;
    for (const Finding& finding : recorder.findings) {
      EXPECT_FALSE(finding.message.empty()) << fixture;
    }
  }
}

// The other direction of the test above: that one walks the table and would never notice a fixture
// without a row.
TEST_F(LintEngine, EveryFixtureOfTheFolderIsInTheTable) {
  const std::map<std::string, std::vector<Row>> table = FixtureTable();
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    // Passes over findings.csv itself. The comparison is case-sensitive, so a fixture named with
    // ".m" would be skipped here.
    if (entry.path().extension() != ".M") continue;
    EXPECT_TRUE(table.contains(entry.path().filename().string())) << entry.path();
  }
}

// Looks at the table alone and runs no lint. Together with the test of each fixture it shows that
// every rule but the one excepted below really gives a finding.
TEST_F(LintEngine, EveryRuleHasAFixture) {
  std::vector<std::string> covered;
  for (const auto& [fixture, rows] : FixtureTable()) {
    for (const Row& row : rows) covered.push_back(std::get<1>(row));
  }
  for (const pellim_lint::RuleInfo& rule : pellim_lint::Rules()) {
    // The two readings disagree only when one of them is wrong: no file can show it.
    if (rule.id == "reading-differs") continue;
    EXPECT_THAT(covered, testing::Contains(std::string(rule.id)));
  }
}

TEST_F(LintEngine, SamplesWithPaddingAtTheEndGiveNoFinding) {
  TempFolder folder("pellim-lint-clean-");
  for (const char* sample : {"sample.M", "crlf.M"}) {
    // Binary, so that the line ends of crlf.M reach the copy unchanged on Windows too.
    std::ifstream in(kSourceDir / "examples" / sample, std::ios::binary);
    // The inner parentheses are needed: without them the line would declare a function named
    // bytes.
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A sample that could not be opened reads as empty, and the test would then lint nothing but
    // padding.
    ASSERT_FALSE(bytes.empty());
    // The first padding is empty and leaves the sample as it is. Where a zero byte occurs the
    // length is given, because a string made from a bare literal stops at the first zero: the six
    // bytes of the fourth would shrink to one.
    for (const std::string& padding :
         {std::string(), std::string(4, '\0'), std::string("\x1A"),
          std::string("\x1A\0\0\r\n\0", 6), std::string("\0\n\0\n\x1A", 5)}) {
      const std::filesystem::path file = folder.Write(sample, bytes + padding);
      Recorder recorder;
      const LintOutcome outcome = Lint(file, recorder);
      EXPECT_EQ(outcome.problem, "");
      EXPECT_EQ(recorder.Rows(), std::vector<Row>{})
          << sample << " with " << padding.size() << " padding bytes";
    }
  }
}

TEST_F(LintEngine, FindingsCarryColumnMessageAndShownText) {
  Recorder recorder;
  Lint(kFixtures / "not-decimal.M", recorder);
  ASSERT_FALSE(recorder.findings.empty());
  // The finding that arrived first, not the first after sorting.
  const Finding& first = recorder.findings.front();
  EXPECT_EQ(first.line, 2);
  // Columns count from 1: M is 1, A is 3, twelve blanks fill 4 to 15, and "n/a" takes 16 to 18.
  EXPECT_EQ(first.column, 16);  // where "n/a" begins in columns 8-18
  EXPECT_THAT(first.message, testing::HasSubstr("\"n/a\""));
  EXPECT_THAT(first.message, testing::HasSubstr("reads as 0"));
  EXPECT_EQ(first.text, "M A            n/a");

  // The format check's finding shows the line it fails on, not the one read after it.
  Recorder format;
  Lint(kFixtures / "not-of-format-first.M", format);
  ASSERT_EQ(format.findings.size(), 1u);
  EXPECT_EQ(format.findings[0].text, "# exported table");

  Recorder names;
  Lint(kFixtures / "name-byte-undefined.M", names);
  ASSERT_EQ(names.findings.size(), 1u);
  // Byte 98 has no character in code page 1251 and is shown as four characters, so the shown text
  // is three longer than the line.
  EXPECT_EQ(names.findings[0].text, "M AB\\x98C           1");
}

TEST_F(LintEngine, FindingsOfAFileOfManyBlocksComeInFileOrder) {
  // Far more lines than one block of the rules' threads holds, a finding on every seventh.
  TempFolder folder("pellim-lint-order-");
  std::string content = "F many lines\n";
  std::vector<Row> expected;
  for (int line = 2; line <= 20000; ++line) {
    if (line % 7 == 0) {
      // "M BLANK" fills columns 1 to 7 and eleven blanks fill the number's columns 8 to 18: the
      // number is there but blank.
      content += "M BLANK           \n";
      expected.emplace_back(line, "blank-number", "warning");
    } else {
      content += "M PLAIN       12.5\n";
    }
  }
  Recorder recorder;
  const LintOutcome outcome = Lint(folder.Write("many.M", content), recorder);
  EXPECT_EQ(outcome.problem, "");
  EXPECT_EQ(outcome.lines, 20000);
  ASSERT_EQ(recorder.findings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares the findings as they arrived. Rows() would sort them and hide a wrong order.
    EXPECT_EQ(recorder.findings[i].line, std::get<0>(expected[i])) << "finding " << i;
  }
}

TEST_F(LintEngine, ShortLinesAndEarlyEndsFarIntoTheFileKeepTheirLineNumbers) {
  // Our reading hands on its lines in blocks of 1024 and the plug-in's come in blocks of their
  // own: a file that ends on a block's last line, short lines on either side of a block's end
  // (each makes the import start again on the rest of the file) and a text ending blocks into
  // the file must give every finding at its own line.
  struct Case {
    const char* name;
    int lines;
    std::map<int, std::string> special;  // line -> its text
    // Listed by line, since it is compared with the sorted Rows().
    std::vector<Row> expected;
    // Differs from lines only where a Ctrl-Z ends the text early: of 4000 lines written, the 3000
    // up to and including the one with the mark count.
    std::int64_t lines_linted;
  };
  const std::vector<Case> cases = {
      {"ends on a block's last line", 2048, {}, {}, 2048},
      {"short lines at and after a block's end",
       3000,
       {{1024, "M SHRT"}, {1025, "G SHORT 1"}, {2500, "M"}},
       {{1024, "short-line", "error"},
        {1025, "short-line", "error"},
        {2500, "short-line", "error"}},
       3000},
      {"a Ctrl-Z blocks into the file",
       4000,
       {{1500, "M SHRT"}, {3000, "M CTRLZ          1\x1A"}},
       {{1500, "short-line", "error"}, {3000, "early-end", "error"}},
       3000},
  };
  TempFolder folder("pellim-lint-blocks-");
  for (const Case& c : cases) {
    std::string content = "F blocks\n";
    for (int line = 2; line <= c.lines; ++line) {
      const auto special = c.special.find(line);
      content += special != c.special.end() ? special->second : "M PLAIN       12.5";
      content += '\n';
    }
    Recorder recorder;
    const LintOutcome outcome = Lint(folder.Write("blocks.M", content), recorder);
    EXPECT_EQ(outcome.problem, "") << c.name;
    EXPECT_EQ(recorder.Rows(), c.expected) << c.name;
    EXPECT_EQ(outcome.lines, c.lines_linted) << c.name;
  }
}

TEST_F(LintEngine, LimitPerRuleShowsFewerButCountsAll) {
  Recorder recorder;
  LintOptions options;
  // Limits what the receiver gets, not what is counted: one finding is handed over and all six are
  // in counts.
  options.max_per_rule = 1;
  const LintOutcome outcome = Lint(kFixtures / "not-decimal.M", recorder, options);
  EXPECT_EQ(recorder.findings.size(), 1u);
  EXPECT_EQ(outcome.counts.at("not-decimal"), 6);
}

TEST_F(LintEngine, InterruptStopsBeforeTheNextLine) {
  Recorder recorder;
  // Set before the lint starts, so the test needs no second thread and depends on no timing.
  std::atomic<bool> interrupted{true};
  LintOptions options;
  options.interrupted = &interrupted;
  const LintOutcome outcome = Lint(kFixtures / "blank-number.M", recorder, options);
  EXPECT_TRUE(outcome.interrupted);
  // The rule has no entry at all, rather than an entry of zero.
  EXPECT_EQ(outcome.counts.count("blank-number"), 0u);
}

TEST_F(LintEngine, MissingFileIsAProblemNotAFinding) {
  Recorder recorder;
  const LintOutcome outcome = Lint(kFixtures / "no-such-file.M", recorder);
  EXPECT_TRUE(outcome.unreadable);
  EXPECT_THAT(outcome.problem, testing::StartsWith("cannot open"));
  EXPECT_TRUE(recorder.findings.empty());
}

TEST_F(LintEngine, EmptyFileGivesNoFinding) {
  TempFolder folder("pellim-lint-empty-");
  // The length keeps the two zero bytes; without it the second content would be empty like the
  // first.
  for (const std::string& content : {std::string(), std::string("\0\0", 2)}) {
    Recorder recorder;
    const LintOutcome outcome = Lint(folder.Write("empty.M", content), recorder);
    EXPECT_EQ(outcome.problem, "");
    EXPECT_TRUE(recorder.findings.empty());
  }
}

}  // namespace
