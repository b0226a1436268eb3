/*
 * Runs a plug-in's import on a thread of its own and passes the records to a reader in blocks. The
 * constructor sets up the sink and starts Run; each time the sink has filled a block it calls
 * HandOver, which empties the shared columns into a Block and queues it for Take. The mutex guards
 * the queue and the end state, and one condition variable wakes both sides: the reader for a new
 * block or the end, the import for free room or a stop.
 */
#include "python/src/block_stream.h"

#include <utility>

#include "abi/call_plugin.h"

namespace pellim_python {

BlockStream::BlockStream(Plugin::IOblenBasedMIP& plugin, std::wstring path, unsigned chosen,
                         std::int64_t block_records, std::int64_t record_limit)
    : plugin_(plugin),
      path_(std::move(path)),
      chosen_(chosen),
      block_records_(block_records),
      sink_(columns_, nullptr, &stop_, {}) {
  sink_.ChooseColumns(chosen);
  sink_.LimitRecords(record_limit);
  sink_.DeliverBlocks(block_records, [this] { HandOver(); });
  // Started last, since Run uses the sink at once and its settings are not guarded by a lock.
  thread_ = std::thread([this] { Run(); });
}

BlockStream::~BlockStream() { Stop(); }

void BlockStream::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex although it is atomic: otherwise HandOver could test it, miss the
    // notification and sleep on, and the join would never return.
    stop_.store(true);
    waiting_.clear();
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BlockStream::Run() {
  std::exception_ptr failure;
  try {
    Plugin::CallPlugin([&] { plugin_.Import(path_.c_str(), &sink_); });
  } catch (...) {
    failure = std::current_exception();
  }
  // The records after the last full block, unless the caller stopped the stream.
  if (!stop_.load() && sink_.records() > handed_over_) {
    try {
      // With blocks of 1000 and 2500 records, the sink hands over two blocks and this call the
      // last 500. Records read before a failure are delivered too.
      HandOver();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = failure;
    ended_ = true;
  }
  changed_.notify_all();
}

void BlockStream::HandOver() {
  auto block = std::make_unique<Block>();
  block->columns = std::move(columns_);
  block->position = sink_.position();
  block->records = sink_.records() - handed_over_;
  handed_over_ = sink_.records();
  // The sink keeps a reference to this very object, so it is emptied in place for the next block.
  columns_ = Columns{};
  if (chosen_ & kNameColumn) NumberNames(*block);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || stop_.load(); });
    // A stopped stream drops the block; the sink sees the stop at the next line.
    if (stop_.load()) return;
    waiting_.push_back(std::move(block));
  }
  changed_.notify_all();
  columns_.reserve(static_cast<std::size_t>(block_records_), chosen_);
  if (chosen_ & kNameColumn) columns_.name_key.reserve(static_cast<std::size_t>(block_records_));
}

void BlockStream::NumberNames(Block& block) {
  Columns& columns = block.columns;
  const std::size_t count = columns.name_key.size();
  block.names.Reserve(count);
  block.name_ids.reserve(count);
  const std::uint64_t* keys = columns.name_key.data();
  // The table's slots lie far apart: asking for a slot some records ahead lets the misses
  // overlap, as the names' worker of a whole import does.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count && keys[i + kAhead] >> 56 != 0) block.names.Prefetch(keys[i + kAhead]);
    const std::uint64_t key = keys[i];
    // A packed name has its length plus one in the top byte, so a three-byte name gives 4 there; a
    // zero top byte marks an index into long_names.
    block.name_ids.push_back(key >> 56 != 0 ? block.names.FindPacked(key)
                                            : block.names.FindLong(columns.long_names[key]));
  }
  columns.name_key = Column<std::uint64_t>{};
  columns.long_names.clear();
}

BlockStream::Next BlockStream::Take(std::chrono::milliseconds wait, std::unique_ptr<Block>& block) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, wait, [this] { return !waiting_.empty() || ended_; });
  if (!waiting_.empty()) {
    block = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return Next::kBlock;
  }
  // Reached only with an empty queue, so an ended import still gives out its waiting blocks before
  // kEnd.
  return ended_ ? Next::kEnd : Next::kWaiting;
}

}  // namespace pellim_python
