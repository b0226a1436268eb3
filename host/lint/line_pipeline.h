#pragma once
// What the plug-in delivers for each line, handed from the import's thread to a thread of the
// lint's own, which moves our own reading to the same line and runs the rules on both. The
// import and the rules so take two processors between them, and at most kBlocksInFlight
// blocks of lines are ever held, so memory stays bounded.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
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
};
static_assert(sizeof(LineReading) == 32);

class LinePipeline {
 public:
  static constexpr std::size_t kLinesPerBlock = 1024;
  static constexpr std::size_t kBlocksInFlight = 8;

  // Starts the rules' thread; ours is read there, and the reporter called there only.
  LinePipeline(DataFileLines& ours, Reporter& reporter);
  // Ends the thread; what was sent and not drained is checked first.
  ~LinePipeline();
  LinePipeline(const LinePipeline&) = delete;
  LinePipeline& operator=(const LinePipeline&) = delete;

  // The place of the next line's delivery; good until Commit.
  LineReading& Next() { return block_[count_]; }
  void Commit() {
    if (++count_ == kLinesPerBlock) Send();
  }
  // Waits until every committed line is checked; rethrows what the rules' thread met.
  void Drain();

  // Valid after Drain: the plug-in delivered a line after our own reading's last.
  bool plugin_reads_more() const { return plugin_reads_more_; }

 private:
  void Send();
  void Work();

  DataFileLines& ours_;
  Reporter& reporter_;
  std::vector<LineReading> block_;
  std::size_t count_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  struct Block {
    std::vector<LineReading> lines;
    std::size_t count = 0;
  };
  std::deque<Block> queue_;
  std::vector<std::vector<LineReading>> spare_;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  bool plugin_reads_more_ = false;
  std::thread worker_;
};

}  // namespace pellim_lint
