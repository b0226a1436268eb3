#pragma once
// The names of an import, numbered on a thread of their own while the import reads on: the
// sink hands over each record's packed name in blocks, and the worker finds its number among
// the distinct names (a look-up far away in memory, for millions of records) and passes each
// new name to its caller, which makes it a Python string. Only the block handover is locked.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "python/src/column.h"
#include "python/src/name_table.h"

namespace pellim_python {

class NameWorker {
 public:
  // Called on the worker's thread with the table and the numbers of the names new since the
  // last call, [from, to); it may throw, which stops the worker (see failed()).
  using NewNames = std::function<void(const NameTable& names, std::size_t from, std::size_t to)>;

  explicit NameWorker(NewNames new_names);
  // Joins the thread; Finish must have come first unless the worker never started.
  ~NameWorker();
  NameWorker(const NameWorker&) = delete;
  NameWorker& operator=(const NameWorker&) = delete;

  // The sink's side, on the import's thread: a packed name (NameTable::Pack), or a longer one,
  // which waits as its index among the long names (no length byte, so no packed key).
  void Add(std::uint64_t key) {
    if (fill_ == kBlock) HandOver();
    block_[fill_++] = key;
  }
  void AddLong(const std::string& name);
  // The import's file has this many bytes: the worker makes room for the names it may bring.
  void ExpectBytes(std::int64_t bytes);
  // No more names: waits until every one has its number.
  void Finish();
  // The worker failed: its caller should stop the import. Finish gives the failure.
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // The worker is passing new names to its caller (which holds Python's lock for them).
  bool announcing() const { return announcing_.load(std::memory_order_relaxed); }

  // After Finish: each record's number, and the distinct names.
  Column<std::int32_t>& ids() { return ids_; }
  const NameTable& names() const { return names_; }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 15;
  struct Block {
    std::unique_ptr<std::uint64_t[]> keys;
    std::size_t size = 0;
  };

  void HandOver();
  void Run();
  void Number(const Block& block);

  NewNames new_names_;
  // The import's side.
  std::unique_ptr<std::uint64_t[]> block_;
  std::size_t fill_ = 0;
  // Between the two.
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Block> blocks_;
  std::vector<std::string> long_names_;
  bool closed_ = false;
  std::atomic<bool> failed_{false};
  std::atomic<bool> announcing_{false};
  std::atomic<std::size_t> expected_names_{0};
  std::atomic<std::size_t> expected_records_{0};
  std::exception_ptr failure_;
  // The worker's side.
  NameTable names_;
  Column<std::int32_t> ids_;
  std::size_t announced_ = 0;
  std::thread thread_;
};

}  // namespace pellim_python
