#pragma once
// Our own reading of a data file on a thread of its own, ahead of the plug-in's import: it
// hands on the file's lines in blocks of kLinesPerBlock, each line with what the rules need to
// see beside it. At most kBlocksAhead blocks wait to be taken, so memory stays bounded.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/lint/data_file_lines.h"
#include "host/lint/line_rules.h"

namespace pellim_lint {

// One line of a block; its kept text lies in the block's text.
struct OurLine {
  std::int64_t number = 0;
  std::int64_t length = 0;
  std::int64_t lone_cr_column = 0;
  std::uint32_t text_offset = 0;
  std::uint32_t text_length = 0;
  bool after_byte_order_mark = false;
};

struct LineBlock {
  std::vector<OurLine> lines;  // the first count are the block's
  std::string text;
  std::size_t count = 0;
  bool last = false;  // no line of the file follows this block's

  LineFacts Facts(std::size_t index) const;
};

class LineBlockReader {
 public:
  static constexpr std::size_t kLinesPerBlock = 1024;
  static constexpr std::size_t kBlocksAhead = 4;

  // Opens the file here and reads it, from the line after the first `skip` on, on a thread
  // of its own.
  LineBlockReader(const std::filesystem::path& path, std::int64_t skip);
  // Stops the reading where it stands.
  ~LineBlockReader();
  LineBlockReader(const LineBlockReader&) = delete;
  LineBlockReader& operator=(const LineBlockReader&) = delete;

  // The next block, once it is read; after the one marked last, empty blocks marked last.
  // Rethrows what the reading met (only std::bad_alloc) once the blocks before it are taken.
  LineBlock Take();
  // A block taken and done with, for the reading to fill again; may be called on any thread.
  void GiveBack(LineBlock block);
  // Reads on to the file's end, dropping the blocks not taken, and returns the reading there:
  // its line count, its early end, whether a read failed. Rethrows what the reading met.
  const DataFileLines& Finish();

 private:
  void Read();
  bool Fill(LineBlock& block);

  DataFileLines lines_;
  std::int64_t skip_;

  // What the threads share lies apart from what one thread alone writes at every line, so
  // that taking the lock does not take that thread's cache line away (64: a cache line).
  alignas(64) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LineBlock> ready_;
  std::vector<LineBlock> spare_;
  bool stopping_ = false;  // the reading ends where it stands
  bool dropping_ = false;  // the reading goes on, its blocks are dropped
  bool done_ = false;      // the thread has ended
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace pellim_lint
