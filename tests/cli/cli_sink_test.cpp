// pellim's import sink: which records it collects from the plug-in's calls, which line it
// names, and how an interrupt ends the import through CanContinue. First driven call by call,
// then through the real module on the sample data files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/call_plugin.h"
#include "cli/module_location.h"
#include "cli/path_argument.h"
#include "cli/progress.h"
#include "cli/record_sink.h"
#include "host/plugin_module.h"

// Found by GoogleTest through the record's namespace, so a failure shows the fields.
namespace pellim_cli {
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{line " << r.line << " " << r.code << " \"" << r.name << "\"";
  if (r.value) *os << " value " << *r.value;
  if (r.value_a) *os << " a " << *r.value_a;
  if (r.value_b) *os << " b " << *r.value_b;
  if (r.kind) *os << " kind " << *r.kind;
  *os << "}";
}
}  // namespace pellim_cli

namespace {

using pellim_cli::ImportProgress;
using pellim_cli::Record;
using pellim_cli::RecordSink;

// Keeps every record the sink hands on; refuses the record of a given line when asked to.
class CollectingConsumer final : public pellim_cli::RecordConsumer {
 public:
  void Start(std::int64_t size) override { size_ = size; }
  bool Take(Record& record) override {
    if (record.line == refuse_line_) return false;
    records_.push_back(record);
    return true;
  }

  std::vector<Record> records_;
  std::int64_t size_ = -1;
  std::int64_t refuse_line_ = -1;
};

using Step = std::function<void(RecordSink&)>;

// The calls the plug-in makes for every line before the record reader's own.
Step Line() {
  return [](RecordSink& sink) {
    ASSERT_TRUE(sink.CanContinue());
    sink.SetPosition(0);
    sink.BeginRecord();
    sink.SetName("");
  };
}
Step Begin() {
  return [](RecordSink& sink) { sink.BeginRecord(); };
}
Step Name(const char* name) {
  return [name](RecordSink& sink) { sink.SetName(name); };
}
Step Value(double v) {
  return [v](RecordSink& sink) { sink.SetValue(v); };
}
Step ValueA(double v) {
  return [v](RecordSink& sink) { sink.SetValueA(v); };
}
Step ValueB(double v) {
  return [v](RecordSink& sink) { sink.SetValueB(v); };
}
Step Kind(int kind) {
  return [kind](RecordSink& sink) { sink.SetKind(kind); };
}
Step End() {
  return [](RecordSink& sink) { sink.EndRecord(); };
}

Record M(std::int64_t line, std::string name, double value) {
  Record r;
  r.line = line, r.code = 'M', r.name = std::move(name), r.value = value;
  return r;
}
Record Pair(std::int64_t line, char code, std::string name, double a, double b, int kind) {
  Record r;
  r.line = line, r.code = code, r.name = std::move(name), r.value_a = a, r.value_b = b,
  r.kind = kind;
  return r;
}

struct SinkCase {
  const char* what;
  std::vector<Step> calls;
  std::vector<Record> records;
};

TEST(RecordSinkTest, CollectsTheRecordsThePluginCallsDescribe) {
  const SinkCase cases[] = {
      //  what                        calls as the plug-in makes them    records collected
      {"M record", {Line(), Name("ALFA"), Value(12.5), End()}, {M(1, "ALFA", 12.5)}},
      // The per-line SetName carries leftovers of the line before; the record's own name wins.
      {"M record after a line without one",
       {Line(), Line(), Name("BETA"), Value(0.1), End()},
       {M(2, "BETA", 0.1)}},
      // G, I and K begin a second record; the first one of the line is never ended.
      {"G, I and K records, second value first",
       {Line(), Begin(), Name("G1"), ValueB(2), ValueA(1), Kind(1), End(),
        Line(), Begin(), Name("I1"), ValueB(4), ValueA(3), Kind(2), End(),
        Line(), Begin(), Name("K1"), ValueB(6), ValueA(5), Kind(3), End()},
       {Pair(1, 'G', "G1", 1, 2, 1), Pair(2, 'I', "I1", 3, 4, 2), Pair(3, 'K', "K1", 5, 6, 3)}},
      // A short line: the record is begun and named, then the plug-in throws.
      {"record begun and never ended",
       {Line(), Name("ONE"), Value(1), End(), Line(), Name("SHRT")},
       {M(1, "ONE", 1)}},
      {"lines without records", {Line(), Line(), Line()}, {}},
  };
  for (const SinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> interrupted{false};
    CollectingConsumer consumer;
    RecordSink sink(interrupted, nullptr, consumer);
    sink.SetSize(100);
    EXPECT_EQ(consumer.size_, 100);
    for (const Step& step : c.calls) step(sink);
    EXPECT_THAT(consumer.records_, ::testing::ElementsAreArray(c.records));
  }
}

TEST(RecordSinkTest, CountsEveryLineItLetsThrough) {
  std::atomic<bool> interrupted{false};
  CollectingConsumer consumer;
  RecordSink sink(interrupted, nullptr, consumer);
  EXPECT_FALSE(sink.started());
  sink.SetSize(10);
  EXPECT_TRUE(sink.started());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sink.CanContinue());
  EXPECT_EQ(sink.lines(), 5);
  EXPECT_FALSE(sink.cancelled());
}

TEST(RecordSinkTest, InterruptAnswersCanContinueFalseAndKeepsTheRecordsSoFar) {
  std::atomic<bool> interrupted{false};
  CollectingConsumer consumer;
  RecordSink sink(interrupted, nullptr, consumer);
  sink.SetSize(100);
  for (Step step : {Line(), Name("ONE"), Value(1), End(), Line(), Name("TWO"), Value(2), End()}) {
    step(sink);
  }
  interrupted = true;
  EXPECT_FALSE(sink.CanContinue());
  EXPECT_TRUE(sink.cancelled());
  EXPECT_EQ(sink.lines(), 2) << "the refused line is no line of the import";
  sink.Finish();
  EXPECT_TRUE(sink.finished());
  EXPECT_THAT(consumer.records_, ::testing::ElementsAre(M(1, "ONE", 1), M(2, "TWO", 2)));
}

// The consumer refuses a record (a name it cannot convert): nothing after it is offered, and
// the import stops at the next line without passing for an interrupt.
TEST(RecordSinkTest, ARefusedRecordStopsTheImportAtTheNextLine) {
  std::atomic<bool> interrupted{false};
  CollectingConsumer consumer;
  consumer.refuse_line_ = 2;
  RecordSink sink(interrupted, nullptr, consumer);
  sink.SetSize(100);
  for (Step step :
       {Line(), Name("ONE"), Value(1), End(), Line(), Begin(), Name("TWO"), ValueA(1), ValueB(2),
        Kind(1), End(), Begin(), Name("TWO"), ValueA(1), ValueB(2), Kind(1), End()}) {
    step(sink);
  }
  EXPECT_FALSE(sink.CanContinue());
  EXPECT_TRUE(sink.refused());
  EXPECT_FALSE(sink.cancelled());
  EXPECT_EQ(sink.lines(), 2);
  EXPECT_THAT(consumer.records_, ::testing::ElementsAre(M(1, "ONE", 1)));
}

// Through the real module: the plug-in's calls, as any host receives them.

std::filesystem::path Example(const char* name) {
  return std::filesystem::path(PELLIM_SOURCE_DIR) / "examples" / name;
}

std::wstring Wide(const std::filesystem::path& path) {
  return pellim_cli::PathFromFilesystem(path, "").wide;
}

// Sets the interrupt flag once the import has reached a given position, the way a person's
// Ctrl-C lands somewhere in the middle.
class InterruptAtPosition final : public ImportProgress {
 public:
  InterruptAtPosition(std::atomic<bool>& flag, int advances) : flag_(flag), left_(advances) {}
  void Start(std::int64_t size) override { size_ = size; }
  void Advance(std::int64_t position) override {
    last_ = position;
    if (--left_ == 0) flag_ = true;
  }

  std::int64_t size_ = -1;
  std::int64_t last_ = -1;

 private:
  std::atomic<bool>& flag_;
  int left_;
};

class RecordSinkWithModuleTest : public ::testing::Test {
 protected:
  Host::LoadedPlugin module_{pellim_cli::DefaultModulePath()};
};

TEST_F(RecordSinkWithModuleTest, ReadsEveryRecordKindOfTheSample) {
  std::atomic<bool> interrupted{false};
  InterruptAtPosition progress(interrupted, -1);  // never interrupts
  CollectingConsumer consumer;
  RecordSink sink(interrupted, &progress, consumer);
  Plugin::CallPlugin([&] { module_.plugin().Import(Wide(Example("crlf.M")).c_str(), &sink); });
  EXPECT_TRUE(sink.finished());
  EXPECT_EQ(sink.lines(), 5);
  EXPECT_THAT(consumer.records_,
              ::testing::ElementsAre(M(2, "\xcd\xe0\xf1\xee\xf1", 3.5), M(3, "PUMP 2", 7.75),
                                     Pair(4, 'I', "\xc1\xe0\xea", 0.25, 1.5, 2),
                                     Pair(5, 'K', "TANK", -10, 20.5, 3)));
  EXPECT_EQ(progress.last_, progress.size_) << "the bar reaches its end at the last line";
}

TEST_F(RecordSinkWithModuleTest, InterruptStopsTheImportCleanlyAtTheNextLine) {
  std::atomic<bool> interrupted{false};
  InterruptAtPosition progress(interrupted, 3);  // flag raised while line 3 is read
  CollectingConsumer consumer;
  RecordSink sink(interrupted, &progress, consumer);
  Plugin::CallPlugin([&] { module_.plugin().Import(Wide(Example("sample.M")).c_str(), &sink); });
  EXPECT_TRUE(sink.cancelled());
  EXPECT_TRUE(sink.finished()) << "a cancelled import still ends with Finish";
  EXPECT_EQ(sink.lines(), 3);
  EXPECT_THAT(consumer.records_, ::testing::ElementsAre(M(2, "ALFA", 12.5), M(3, "BETA", 0.1)));
}

TEST_F(RecordSinkWithModuleTest, ShortLineNamesItsLineAndKeepsTheRecordsBeforeIt) {
  std::atomic<bool> interrupted{false};
  CollectingConsumer consumer;
  RecordSink sink(interrupted, nullptr, consumer);
  EXPECT_THROW(Plugin::CallPlugin(
                   [&] { module_.plugin().Import(Wide(Example("short-line.M")).c_str(), &sink); }),
               std::out_of_range);
  EXPECT_FALSE(sink.finished());
  EXPECT_EQ(sink.lines(), 4);
  EXPECT_THAT(consumer.records_,
              ::testing::ElementsAre(M(2, "ONE", 1.5), Pair(3, 'G', "TWO", 2.5, 3, 1)));
}

}  // namespace
