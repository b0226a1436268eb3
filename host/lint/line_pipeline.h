#pragma once
// What the plug-in delivered for each line, gathered on the import's thread in blocks, each
// paired with the block of the same lines that our own reading (line_block_reader.h) read on a
// thread of its own, and handed to the lint's rules threads, which run the rules on both. The
// rules take twice the import's work, so two threads share the blocks between them; each holds
// back its block's findings until the blocks before it have given theirs, so the findings still
// come in file order. At most kBlocksInFlight blocks wait at any time, so memory stays bounded.
// The import's thread only writes each line's delivery in place and, once a block, hands it on.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lint/line_block_reader.h"
#include "host/lint/line_rules.h"

namespace pellim_lint {

// One line's delivery, small and of fixed size: a record's name is six bytes at most, and a
// record has a value or a value A, never both, so the two share a place.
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
};

class LinePipeline {
 public:
  static constexpr std::size_t kLinesPerBlock = LineBlockReader::kLinesPerBlock;
  static constexpr std::size_t kBlocksInFlight = 8;

  // Starts the rules' threads; the reporter is called there only, one call at a time. The
  // plug-in's lines are paired with ours from the reader's next block on; first_number is the
  // number of the first of them.
  LinePipeline(LineBlockReader& ours, std::int64_t first_number, Reporter& reporter);
  // Ends the threads; what was sent and not drained is checked first.
  ~LinePipeline();
  LinePipeline(const LinePipeline&) = delete;
  LinePipeline& operator=(const LinePipeline&) = delete;

  // The place of the next line's delivery, empty; good until Commit.
  LineReading& Next() {
    LineReading& line = deliveries_[count_];
    line.flags = 0;
    line.name_length = 0;
    return line;
  }
  void Commit() {
    if (++count_ == kLinesPerBlock) Send();
  }
  // Waits until every committed line is checked; rethrows what the threads met.
  void Drain();

  // After Drain: the number of the last line checked (first_number - 1 if none).
  std::int64_t last_line() const { return last_line_; }
  // After Drain: the plug-in delivered lines past the end of our reading.
  bool plugin_reads_more() const { return plugin_reads_more_; }
  // After Drain: our first line past those the plug-in delivered, if our reading has one; its
  // text is good while the pipeline is.
  bool FirstUndelivered(LineFacts& facts);

 private:
  struct Batch {
    LineBlock ours;
    std::vector<LineReading> deliveries;
    std::size_t count = 0;       // lines paired
    std::uint64_t sequence = 0;  // the order in which its findings are given
  };

  void Send();
  void Pair();
  void KeepUndelivered(const LineBlock& block, std::size_t index);
  void RunRules();

  LineBlockReader& ours_;
  Reporter& reporter_;
  std::vector<LineReading> deliveries_;
  std::size_t count_ = 0;
  std::int64_t last_line_;
  bool ours_ended_ = false;
  bool plugin_reads_more_ = false;
  bool has_undelivered_ = false;
  OurLine undelivered_;
  std::string undelivered_text_;

  // What the threads share lies apart from what one thread alone writes at every line, so
  // that taking the lock does not take that thread's cache line away (64: a cache line).
  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  std::vector<std::vector<LineReading>> spare_;
  std::size_t busy_ = 0;           // blocks being checked
  std::uint64_t sent_ = 0;         // blocks sent
  std::uint64_t next_report_ = 0;  // the block whose findings come next
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> workers_;
};

}  // namespace pellim_lint
