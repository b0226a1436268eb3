#pragma once
// A column of the sink: plain values in one block of the C heap that grows geometrically.
// realloc lets the C library move a large block by remapping its pages instead of copying
// them, and the finished block is handed to numpy as it is, which frees it with std::free.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace pellim_python {

template <typename T>
class Column {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Column() = default;
  ~Column() { std::free(data_); }
  Column(const Column&) = delete;
  Column& operator=(const Column&) = delete;

  void push_back(T value) {
    if (size_ == capacity_) Grow();
    data_[size_++] = value;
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
  void Grow() {
    const std::size_t capacity = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
    T* block = static_cast<T*>(std::realloc(data_, capacity * sizeof(T)));
    if (block == nullptr) throw std::bad_alloc();
    data_ = block;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace pellim_python
