// The Python package's sink and names' table, without Python, through the module as the
// package drives them: so that the sanitizer builds, which do not build the package, check its
// C++ too.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/call_plugin.h"
#include "host/plugin_module.h"
#include "python/src/block_stream.h"
#include "python/src/columnar_sink.h"

namespace {

using pellim_python::BlockStream;
using pellim_python::ColumnarSink;
using pellim_python::Columns;
using pellim_python::NameTable;
using pellim_python::NameWorker;

// The names' worker as the package drives it, its new names collected as the package makes
// them strings: each exactly once, in order.
class CollectingWorker {
 public:
  // Each range must begin where the last one ended: after names 0 to 2 have been announced, from
  // has to be 3. A gap or a repeated name fails here.
  CollectingWorker()
      : worker_([this](const NameTable& names, std::size_t from, std::size_t to) {
          EXPECT_EQ(from, announced_.size());
          for (std::size_t i = from; i < to; ++i) announced_.emplace_back(names[i]);
        }) {}
  NameWorker& worker() { return worker_; }
  // Finishes the worker; each record's name, as the numbers and the announced names give it.
  std::vector<std::string> Names() {
    // The announced names are complete only once the worker has finished, so nothing is read
    // before this call.
    worker_.Finish();
    EXPECT_EQ(announced_.size(), worker_.names().size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < worker_.ids().size(); ++i) {
      // There is one number for each record, and equal names share a number. at() throws on a
      // number that was never announced instead of reading past the end.
      names.push_back(announced_.at(static_cast<std::size_t>(worker_.ids().data()[i])));
    }
    return names;
  }

 private:
  // Declared before the worker, so it is built first and destroyed last. The worker's callback
  // appends to it and must never find it gone.
  std::vector<std::string> announced_;
  NameWorker worker_;
};

std::wstring Sample(const char* name) {
  return (std::filesystem::path(PELLIM_SOURCE_DIR) / name).wstring();
}

class PythonSinkTest : public ::testing::Test {
 protected:
  // The object's one reference belongs to the fixture, and TearDown gives it back.
  void SetUp() override { plugin_ = module_.NewObject(); }
  void TearDown() override { plugin_->Release(); }

  // Imports into columns; the plug-in's exception, if any, is the caller's.
  void Import(const std::wstring& path, ColumnarSink& sink) {
    Plugin::CallPlugin([&] { plugin_->Import(path.c_str(), &sink); });
  }

  // Lives from before SetUp until after TearDown, so the library is still loaded when the object
  // is released.
  Host::PluginModule module_{Host::ModuleBesideProgram()};
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

TEST_F(PythonSinkTest, ColumnsHoldEveryRecordOfTheSample) {
  Columns columns;
  CollectingWorker names;
  // The sink works on the columns and the worker declared above it, which therefore outlive it.
  // The last two arguments are the cancellation flag and the periodic check, both unused here.
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  Import(Sample("examples/sample.M"), sink);
  ASSERT_TRUE(sink.finished());
  // The reads below go through raw pointers to seven elements, so another size must end the test
  // here.
  ASSERT_EQ(columns.line.size(), 7u);
  const std::vector<std::int64_t> lines(columns.line.data(), columns.line.data() + 7);
  EXPECT_EQ(lines, (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 9}));
  const std::vector<std::int8_t> codes(columns.code.data(), columns.code.data() + 7);
  EXPECT_EQ(codes, (std::vector<std::int8_t>{0, 0, 0, 1, 2, 3, 1}));
  const std::vector<std::int8_t> kinds(columns.kind.data(), columns.kind.data() + 7);
  EXPECT_EQ(kinds, (std::vector<std::int8_t>{0, 0, 0, 1, 2, 3, 1}));
  EXPECT_EQ(columns.value.data()[0], 12.5);
  // A field that a record does not give is stored as NaN, which keeps it apart from a real zero.
  // Row 0 has a value and no value_a, row 3 the reverse. NaN is unequal even to itself, hence
  // isnan.
  EXPECT_TRUE(std::isnan(columns.value.data()[3]));
  EXPECT_EQ(columns.value_a.data()[3], 1234.56);
  EXPECT_EQ(columns.value_b.data()[3], 0.5);
  EXPECT_TRUE(std::isnan(columns.value_a.data()[0]));
  EXPECT_EQ(names.Names(),
            (std::vector<std::string>{"ALFA", "BETA", "\xCA\xEE\xEB\xE1\xE0", "RIVER",
                                      "\xD3\xE7\xE5\xEB 1", "KEY", "\xCC\xEE\xF1\xF2"}));
}

TEST_F(PythonSinkTest, AShortLineLeavesTheRecordsBeforeIt) {
  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  EXPECT_THROW(Import(Sample("examples/short-line.M"), sink), std::out_of_range);
  EXPECT_EQ(sink.lines(), 4);
  EXPECT_EQ(columns.line.size(), 2u);
  // The worker can still be finished after a failed import, and the names taken before the failure
  // are intact.
  EXPECT_EQ(names.Names(), (std::vector<std::string>{"ONE", "TWO"}));
  EXPECT_FALSE(sink.finished());
}

TEST_F(PythonSinkTest, AnUndecodableNameStopsTheImportBeforeItsRecord) {
  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  Import(Sample("tests/data/cli/bad-name.M"), sink);
  EXPECT_EQ(sink.undecodable_line(), 3);
  EXPECT_EQ(columns.line.size(), 1u);
  EXPECT_EQ(names.Names(), (std::vector<std::string>{"GOOD"}));
  EXPECT_TRUE(sink.finished());  // the import ends cleanly at the next line
}

TEST_F(PythonSinkTest, OnlyTheChosenColumnsAreStored) {
  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  sink.ChooseColumns(pellim_python::kLineColumn | pellim_python::kValueBColumn);
  Import(Sample("examples/sample.M"), sink);
  // Records are counted whichever columns are chosen.
  EXPECT_EQ(sink.records(), 7);
  EXPECT_EQ(columns.line.size(), 7u);
  EXPECT_EQ(columns.value_b.size(), 7u);
  // The sizes are unsigned, so the sum is zero only if each one is.
  EXPECT_EQ(
      columns.code.size() + columns.value.size() + columns.value_a.size() + columns.kind.size(),
      0u);
  // The name column was not chosen either, so the worker was given no names.
  EXPECT_TRUE(names.Names().empty());
}

TEST_F(PythonSinkTest, TheLimitStopsTheImportAfterItsRecords) {
  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  sink.LimitRecords(2);
  // The short line is the file's fourth: the import stops before it.
  Import(Sample("examples/short-line.M"), sink);
  // Reading the short line would have thrown std::out_of_range, so the normal return above already
  // shows that the import stopped in time.
  EXPECT_TRUE(sink.limit_reached());
  EXPECT_EQ(sink.records(), 2);
  EXPECT_EQ(names.Names(), (std::vector<std::string>{"ONE", "TWO"}));
}

// Every block of a stream: each one's lines and names, and whether the stream ended cleanly.
struct Streamed {
  std::vector<std::vector<std::int64_t>> lines;
  std::vector<std::vector<std::string>> names;
  // Null when the stream ended cleanly.
  std::exception_ptr failure;
};

// Takes blocks until the stream reports its end. A wait that runs out brings no block and is
// simply repeated, so a slow import does not end the loop early.
Streamed TakeEveryBlock(BlockStream& stream) {
  Streamed got;
  for (;;) {
    std::unique_ptr<BlockStream::Block> block;
    const BlockStream::Next next = stream.Take(std::chrono::milliseconds(100), block);
    if (next == BlockStream::Next::kEnd) break;
    if (next == BlockStream::Next::kWaiting) continue;
    const Columns& columns = block->columns;
    // Copied, because the block is destroyed at the end of this pass.
    got.lines.emplace_back(columns.line.data(), columns.line.data() + columns.line.size());
    // Holds only when the line column is among the chosen ones, as it is in both tests that call
    // this.
    EXPECT_EQ(static_cast<std::int64_t>(columns.line.size()), block->records);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < block->name_ids.size(); ++i) {
      // The numbers index the block's own table of names, so each block can be read without the
      // others.
      names.emplace_back(block->names[static_cast<std::size_t>(block->name_ids.data()[i])]);
    }
    got.names.push_back(std::move(names));
  }
  // Read after the end has been reported, when the import can no longer add a failure.
  got.failure = stream.failure();
  return got;
}

TEST_F(PythonSinkTest, AStreamGivesTheFileInBlocksInOrder) {
  // Blocks of three records cut the seven into 3, 3 and 1, so the last, partly filled block must
  // be delivered too. The largest 64-bit number as the limit means that it is never reached.
  BlockStream stream(*plugin_, Sample("examples/sample.M"), pellim_python::kEveryColumn, 3,
                     std::numeric_limits<std::int64_t>::max());
  const Streamed got = TakeEveryBlock(stream);
  EXPECT_EQ(got.lines, (std::vector<std::vector<std::int64_t>>{{2, 3, 4}, {5, 6, 7}, {9}}));
  EXPECT_EQ(got.names,
            (std::vector<std::vector<std::string>>{{"ALFA", "BETA", "\xCA\xEE\xEB\xE1\xE0"},
                                                   {"RIVER", "\xD3\xE7\xE5\xEB 1", "KEY"},
                                                   {"\xCC\xEE\xF1\xF2"}}));
  EXPECT_FALSE(got.failure);
  EXPECT_EQ(stream.sink().records(), 7);
}

TEST_F(PythonSinkTest, AStreamGivesTheBlocksBeforeAFailureThenTheFailure) {
  // With one record to a block, the two good records arrive as two blocks, and the failure shows
  // only after both.
  BlockStream stream(*plugin_, Sample("examples/short-line.M"), pellim_python::kLineColumn, 1,
                     std::numeric_limits<std::int64_t>::max());
  const Streamed got = TakeEveryBlock(stream);
  EXPECT_EQ(got.lines, (std::vector<std::vector<std::int64_t>>{{2}, {3}}));
  ASSERT_TRUE(got.failure);
  EXPECT_THROW(std::rethrow_exception(got.failure), std::out_of_range);
}

TEST_F(PythonSinkTest, AStreamStoppedWhileItsImportWaitsEndsTheImport) {
  // Blocks of one record, none taken: the import waits once two are waiting, until the stop.
  BlockStream stream(*plugin_, Sample("examples/sample.M"), pellim_python::kEveryColumn, 1,
                     std::numeric_limits<std::int64_t>::max());
  std::unique_ptr<BlockStream::Block> block;
  // A block in hand proves that the import is under way before it is stopped. The five seconds are
  // an upper bound for a slow machine, not a wait that is expected.
  ASSERT_EQ(stream.Take(std::chrono::milliseconds(5000), block), BlockStream::Next::kBlock);
  stream.Stop();
  EXPECT_TRUE(stream.sink().cancelled());
  // Fewer than the sample's seven records shows that the stop cut the import short rather than
  // letting it run to the end.
  EXPECT_LT(stream.sink().records(), 7);
}

TEST(PythonSinkCallsTest, NamesRepeatedShortAndLongAreNumberedOnce) {
  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  // Names of every length around the packed form's seven bytes, each twice.
  const std::vector<std::string> given = {"",  "A", "ABCDEFG",  "ABCDEFGH", "ABCDEFGHIJKLMNOP",
                                          "A", "",  "ABCDEFGH", "ABCDEFG",  "ABCDEFGHIJKLMNOP"};
  sink.SetSize(1000);
  // Makes the calls for each record directly, without the plug-in, so the names can be chosen
  // freely.
  for (const std::string& name : given) {
    ASSERT_TRUE(sink.CanContinue());
    sink.BeginRecord();
    sink.SetName(name.c_str());
    sink.SetValue(1);
    sink.EndRecord();
  }
  // Every record keeps its name in the order given, repeats included.
  EXPECT_EQ(names.Names(), given);
  EXPECT_EQ(names.worker().names().size(), 5u);  // each distinct name once
}

// A name is read a word at a time: what follows its end must not change it, and a name that ends
// just before a page no one may read must not fault.
TEST(PythonSinkCallsTest, ANameIsItsBytesUpToItsEndWhereverItLies) {
  // Protection works on whole pages, so the real page size is needed to put a name right against
  // the border.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* pages = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  // The second page becomes unreadable, so a read of even one byte past the first page faults at
  // once.
  ASSERT_EQ(mprotect(static_cast<char*>(pages) + page, page, PROT_NONE), 0);
  char* const first = static_cast<char*>(pages);
  std::memset(first, 0xC9, page);  // a letter of code page 1251 after every name's end

  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  std::vector<std::string> given;
  const std::string letters = "ABCDEFGHIJ";
  for (std::size_t length = 0; length <= letters.size(); ++length) {
    // Ending at the page's last byte, a few bytes before it, and in the page's middle.
    for (const std::size_t end : {page - 1, page - 3, page - 8, page - 9, page / 2}) {
      // end is the place of the terminating zero. For length 3 and end page - 1 the letters fill
      // page - 4 to page - 2, and the zero is the last readable byte.
      char* const name = first + end - length;
      std::memcpy(name, letters.data(), length);
      name[length] = '\0';
      ASSERT_TRUE(sink.CanContinue());
      sink.BeginRecord();
      sink.SetName(name);
      sink.SetValue(1);
      sink.EndRecord();
      given.push_back(letters.substr(0, length));
      // Wipes the name and its zero, so the next name again has only the filler behind it. Names()
      // is compared after this, so the sink must have copied the name by the time EndRecord
      // returns.
      std::memset(first, 0xC9, page);
    }
  }
  EXPECT_EQ(names.Names(), given);
  // Lengths 0 to 10 make eleven distinct names, each stored from five places.
  EXPECT_EQ(names.worker().names().size(), letters.size() + 1);
  munmap(pages, 2 * page);
}

TEST(PythonSinkCallsTest, TheCheckComesEveryIntervalAndCanStop) {
  Columns columns;
  CollectingWorker names;
  std::vector<std::int64_t> checked;
  // Returning true lets the import go on. The third call finds three positions recorded and
  // returns false.
  ColumnarSink sink(columns, &names.worker(), nullptr, [&](std::int64_t position) {
    checked.push_back(position);
    return checked.size() < 3;
  });
  std::int64_t lines = 0;
  while (sink.CanContinue()) sink.SetPosition(static_cast<std::int32_t>(++lines * 10));
  // Only lines that were allowed are counted, so the loop ends after exactly three intervals. Each
  // check sees the position last set, which is ten times the number of lines done.
  EXPECT_EQ(lines, 3 * ColumnarSink::kCheckInterval);
  EXPECT_EQ(checked, (std::vector<std::int64_t>{ColumnarSink::kCheckInterval * 10,
                                                2 * ColumnarSink::kCheckInterval * 10,
                                                3 * ColumnarSink::kCheckInterval * 10}));
  EXPECT_TRUE(sink.stopped());
}

TEST(PythonSinkCallsTest, ACancellationStopsAtTheNextLine) {
  Columns columns;
  CollectingWorker names;
  std::atomic<bool> cancel{false};
  // The sink gets the flag's address, so a change made after construction is seen at the next
  // CanContinue.
  ColumnarSink sink(columns, &names.worker(), &cancel, {});
  EXPECT_TRUE(sink.CanContinue());
  cancel = true;
  EXPECT_FALSE(sink.CanContinue());
  EXPECT_TRUE(sink.cancelled());
  // The refused line is not counted.
  EXPECT_EQ(sink.lines(), 1);
}

TEST(PythonSinkCallsTest, ManyNamesOverManyBlocksKeepTheirOrder) {
  Columns columns;
  CollectingWorker names;
  ColumnarSink sink(columns, &names.worker(), nullptr, {});
  std::vector<std::string> given;
  // The short names repeat every 100000 records and the long ones every 5000, so repeats lie far
  // apart and must still be given the number of their first use.
  for (int i = 0; i < 300000; ++i) {
    // Every tenth name is longer than a packed one.
    given.push_back(i % 10 == 0 ? "long name " + std::to_string(i % 5000)
                                : std::to_string(i % 100000));
    sink.BeginRecord();
    sink.SetName(given.back().c_str());
    sink.SetValue(i);
    sink.EndRecord();
  }
  EXPECT_EQ(names.Names(), given);
}

TEST(PythonSinkCallsTest, AFailingWorkerStopsTheImportAndFinishGivesItsFailure) {
  Columns columns;
  // Fails on its first call, whichever names it is given.
  NameWorker worker([](const NameTable&, std::size_t, std::size_t) {
    throw std::runtime_error("no room for the names");
  });
  ColumnarSink sink(columns, &worker, nullptr, {});
  int lines = 0;
  // The failure reaches the sink some lines after the name that caused it, so no exact count is
  // expected. The bound keeps the test from running forever if the failure never arrives.
  while (sink.CanContinue() && lines < 10000000) {
    ++lines;
    sink.BeginRecord();
    // The temporary string is gone after this statement, so SetName must take what it needs before
    // it returns.
    sink.SetName(std::to_string(lines).c_str());
    sink.SetValue(1);
    sink.EndRecord();
  }
  EXPECT_LT(lines, 10000000);
  // Finish throws the callback's own exception again in the calling thread.
  EXPECT_THROW(worker.Finish(), std::runtime_error);
}

// There is no expectation to check: the test passes if leaving the scope, with names possibly
// still waiting, neither hangs nor ends the program.
TEST(PythonSinkCallsTest, AWorkerNeverFinishedIsJoinedOnDestruction) {
  NameWorker worker([](const NameTable&, std::size_t, std::size_t) {});
  for (int i = 0; i < 100000; ++i) worker.Add(NameTable::Pack(std::to_string(i)));
}

}  // namespace
