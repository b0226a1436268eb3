#pragma once
// Each line as our own reading has it, beside what the plug-in delivered for it, handed in
// blocks from the import's thread to the lint's own threads, which run the rules on both. The
// rules take twice the import's work, so two threads share the blocks between them; each holds
// back its block's findings until the blocks before it have given theirs, so the findings still
// come in file order. At most kBlocksInFlight blocks wait at any time, so memory stays bounded.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lint/data_file_lines.h"
#include "host/lint/line_rules.h"

namespace pellim_lint {

// One line's delivery, small and of fixed size, for it passes between processors: a record's
// name is six bytes at most, and a record has a value or a value A, never both, so the two
// share a place.
struct LineReading {
  enum : std::uint8_t {
    kRecord = 1,
    kFailed = 2,
    kValue = 4,
    kValueA = 8,
    kValueB = 16,
    kKind = 32,
  };
  static constexpr std::size_t kNameRoom = 8;
  std::uint8_t flags = 0;
  std::uint8_t name_length = 0;
  char name[kNameRoom];
  std::int32_t kind = 0;
  double value_or_a = 0;
  double value_b = 0;
  // Our own reading of the line: its kept text lies in the block's text.
  std::int64_t number = 0;
  std::int64_t length = 0;
  std::int64_t lone_cr_column = 0;
  std::uint32_t text_offset = 0;
  std::uint32_t text_length = 0;
  bool after_byte_order_mark = false;
};

class LinePipeline {
 public:
  static constexpr std::size_t kLinesPerBlock = 1024;
  static constexpr std::size_t kBlocksInFlight = 8;

  // Starts the rules' threads; the reporter is called there only, one call at a time.
  explicit LinePipeline(Reporter& reporter);
  // Ends the threads; what was sent and not drained is checked first.
  ~LinePipeline();
  LinePipeline(const LinePipeline&) = delete;
  LinePipeline& operator=(const LinePipeline&) = delete;

  // The place of the next line's delivery, with our reading's line, where ours stands, in it;
  // good until Commit.
  LineReading& Next(const DataFileLines& ours);
  void Commit() {
    if (++block_.count == kLinesPerBlock) Send();
  }
  // Waits until every committed line is checked; rethrows what the rules' threads met.
  void Drain();

 private:
  void Send();
  void Work();

  Reporter& reporter_;
  struct Block {
    std::vector<LineReading> lines;
    std::string text;
    std::size_t count = 0;
    std::uint64_t sequence = 0;  // the order in which its findings are given
  };
  Block block_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Block> queue_;
  std::vector<Block> spare_;
  std::size_t busy_ = 0;           // blocks being checked
  std::uint64_t sent_ = 0;         // blocks sent
  std::uint64_t next_report_ = 0;  // the block whose findings come next
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace pellim_lint
