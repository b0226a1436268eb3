#pragma once
// An import read in parts: the plug-in imports the file on a thread of its own into blocks of
// columns, and the caller takes them one at a time. At most a few blocks wait between the two:
// while the caller lags, the sink waits, so memory stays that of a few blocks whatever the
// file's size. Stopping the stream ends the import at its next line.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "abi/interfaces.h"
#include "python/src/columnar_sink.h"
#include "python/src/name_table.h"

namespace pellim_python {

class BlockStream {
 public:
  struct Block {
    Columns columns;
    // With the name column: the block's distinct names, and each record's number among them,
    // found on the import's thread so that the reader only makes each distinct name a string.
    NameTable names;
    Column<std::int32_t> name_ids;
    std::int64_t records = 0;
    std::int64_t position = 0;  // how far into the file the import was when the block filled
  };

  // Starts the import of path at once, storing the chosen columns (ColumnBit) in blocks of
  // block_records, and stopping after record_limit records.
  BlockStream(Plugin::IOblenBasedMIP& plugin, std::wstring path, unsigned chosen,
              std::int64_t block_records, std::int64_t record_limit);
  // Stop()s.
  ~BlockStream();
  BlockStream(const BlockStream&) = delete;
  BlockStream& operator=(const BlockStream&) = delete;

  enum class Next { kBlock, kEnd, kWaiting };
  // Takes the next block into block, waiting for it at most wait: kEnd once the import has
  // ended and every block was taken, kWaiting if none came in time.
  Next Take(std::chrono::milliseconds wait, std::unique_ptr<Block>& block);
  // Ends the import at its next line, drops the blocks not taken and joins the thread.
  void Stop();

  // After Take gave kEnd: what ended the import early (null if nothing), and the sink's state.
  const std::exception_ptr& failure() const { return failure_; }
  const ColumnarSink& sink() const { return sink_; }

 private:
  static constexpr std::size_t kMostWaiting = 2;

  void Run();
  void HandOver();  // on the import's thread
  static void NumberNames(Block& block);

  Plugin::IOblenBasedMIP& plugin_;
  const std::wstring path_;
  const unsigned chosen_;
  const std::int64_t block_records_;
  std::atomic<bool> stop_{false};
  Columns columns_;
  ColumnarSink sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Block>> waiting_;
  std::int64_t handed_over_ = 0;  // records, on the import's thread
  bool ended_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace pellim_python
