#pragma once
// OutputText: the text the writers make, in a buffer that grows as needed and is handed out
// in pieces. The fields of a record are a few bytes each; copying each with a library call, as
// appending it to a std::string does, would cost more than the copy itself.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace pellim_cli {

class OutputText {
 public:
  OutputText() = default;
  OutputText(const OutputText&) = delete;
  OutputText& operator=(const OutputText&) = delete;

  void Put(char c) {
    if (size_ == capacity_) Grow(1);
    data_[size_++] = c;
  }

  void Put(std::string_view text) {
    if (text.size() > capacity_ - size_) Grow(text.size());
    CopySmall(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }

  // For a row put together in place: room for at most size bytes at the end, to be filled from
  // the pointer returned and closed by Commit with the end of what was written. Writing through
  // a local pointer keeps the size out of memory between the bytes.
  char* Room(std::size_t size) {
    if (size > capacity_ - size_) Grow(size);
    return data_.get() + size_;
  }
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  // Copies text to `to`, returns the end.
  static char* Copy(char* to, std::string_view text) {
    CopySmall(to, text.data(), text.size());
    return to + text.size();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return std::string_view(data_.get(), size_); }
  void clear() { size_ = 0; }
  void reserve(std::size_t capacity) {
    if (capacity > capacity_) Grow(capacity - size_);
  }

 private:
  void Grow(std::size_t more) {
    std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_ * 2;
    while (capacity - size_ < more) capacity *= 2;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  // Fixed-size copies the compiler turns into single moves; the two of a size class overlap
  // instead of looping over the bytes.
  static void CopySmall(char* to, const char* from, std::size_t size) {
    if (size >= 8 && size <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size < 4) {
      for (std::size_t i = 0; i < size; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, size);
    }
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace pellim_cli
