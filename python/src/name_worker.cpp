#include "python/src/name_worker.h"

#include <algorithm>

namespace pellim_python {

NameWorker::NameWorker(NewNames new_names)
    : new_names_(std::move(new_names)), block_(new std::uint64_t[kBlock]) {
  thread_ = std::thread([this] { Run(); });
}

NameWorker::~NameWorker() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
    thread_.join();
  }
}

void NameWorker::AddLong(const std::string& name) {
  std::size_t index;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    index = long_names_.size();
    long_names_.push_back(name);
  }
  Add(index);  // below 2^56: no length byte, so no packed key
}

void NameWorker::ExpectBytes(std::int64_t bytes) {
  // About one record in 24 bytes, as the lines of a file of G, I and K records come, and half
  // the records bringing a name not seen before; no more than a table of 128 MB is made ahead,
  // beyond that it grows as the names come.
  constexpr std::size_t kBytesPerRecord = 24;
  constexpr std::size_t kMostExpectedNames = std::size_t{1} << 22;
  if (bytes <= 0) return;
  const auto records = static_cast<std::size_t>(bytes) / kBytesPerRecord;
  expected_records_.store(records + 1024, std::memory_order_relaxed);
  expected_names_.store(std::min(records / 2, kMostExpectedNames), std::memory_order_relaxed);
}

void NameWorker::HandOver() {
  Block full{std::move(block_), fill_};
  block_.reset(new std::uint64_t[kBlock]);
  fill_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(std::move(full));
  }
  ready_.notify_one();
}

void NameWorker::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(Block{std::move(block_), fill_});
    closed_ = true;
  }
  fill_ = 0;
  ready_.notify_one();
  thread_.join();
  if (failure_) std::rethrow_exception(failure_);
}

void NameWorker::Run() {
  for (;;) {
    Block block;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return !blocks_.empty() || closed_; });
      if (blocks_.empty()) return;
      block = std::move(blocks_.front());
      blocks_.pop_front();
    }
    if (failed_.load(std::memory_order_relaxed)) continue;  // drain, the import is stopping
    try {
      if (const std::size_t expected = expected_names_.exchange(0, std::memory_order_relaxed)) {
        names_.Reserve(expected);
        ids_.reserve(expected_records_.load(std::memory_order_relaxed));
      }
      Number(block);
      if (names_.size() > announced_) {
        announcing_.store(true, std::memory_order_relaxed);
        new_names_(names_, announced_, names_.size());
        announcing_.store(false, std::memory_order_relaxed);
        announced_ = names_.size();
      }
    } catch (...) {
      announcing_.store(false, std::memory_order_relaxed);
      failure_ = std::current_exception();
      failed_.store(true);
    }
  }
}

void NameWorker::Number(const Block& block) {
  const std::uint64_t* keys = block.keys.get();
  // The table's slots are far apart in memory: asking for a slot some records ahead lets the
  // misses overlap instead of coming one after the other.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < block.size; ++i) {
    if (i + kAhead < block.size) names_.Prefetch(keys[i + kAhead]);
    const std::uint64_t key = keys[i];
    if (key >> 56 != 0) {
      ids_.push_back(names_.FindPacked(key));
    } else {
      std::string name;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        name = long_names_[key];
      }
      ids_.push_back(names_.FindLong(name));
    }
  }
}

}  // namespace pellim_python
