#pragma once
// A column of the sink: plain values in one block of the C heap that grows geometrically.
// realloc lets the C library move a large block by remapping its pages instead of copying
// them, and the finished block is handed to numpy as it is, which frees it with std::free.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pellim_python {

// Asks for the large pages of the system for a large block: a block of hundreds of megabytes
// written once otherwise costs a page fault every 4 KiB, and one read at random (the names'
// table) a page walk at nearly every look-up. Only the whole large pages inside the block are
// advised; a system without them ignores the advice.
inline void AdviseLargePages(void* block, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{1} << 21;
  if (bytes < 2 * kLargePage) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kLargePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

template <typename T>
class Column {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Column() = default;
  ~Column() { std::free(data_); }
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;
  // A column handed on whole (a finished block of an import read in parts) leaves an empty one.
  Column(Column&& other) noexcept { Swap(other); }
  Column& operator=(Column&& other) noexcept {
    Column(std::move(other)).Swap(*this);
    return *this;
  }

  void push_back(T value) {
    if (size_ == capacity_) Grow();
    data_[size_++] = value;
  }
  // Room for at least capacity values in all, where the caller expects them: one block from the
  // start instead of one moved as it grows. Memory not yet written costs nothing.
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) Resize(capacity);
  }
  std::size_t size() const { return size_; }
  const T* data() const { return data_; }

  // The block, cut to the values it holds, for the caller to free with std::free; the column is
  // empty afterwards. Never null, so that an empty column still makes an array.
  T* Release() {
    T* block = static_cast<T*>(std::realloc(data_, (size_ > 0 ? size_ : 1) * sizeof(T)));
    if (block == nullptr) {
      // Shrinking cannot fail in practice; if it does, the larger block serves as well.
      block = data_ != nullptr ? data_ : static_cast<T*>(std::malloc(sizeof(T)));
      if (block == nullptr) throw std::bad_alloc();
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
    return block;
  }

 private:
  void Swap(Column& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  void Grow() { Resize(capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2); }
  void Resize(std::size_t capacity) {
    T* block = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
    if (block == nullptr) throw std::bad_alloc();
    AdviseLargePages(block, capacity * sizeof(T));
    data_ = block;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace pellim_python
