#pragma once
// The line feeds of the data file's text, in order. The lines are short (some 25 bytes), so
// a search started afresh for each one costs more than the line itself: the text is looked at
// 64 bytes at a time instead, one bit per byte that is a line feed, and each line takes one
// bit off.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Import {

class LineFeeds {
 public:
  explicit LineFeeds(std::string_view text) : text_(text) {}

  // The position of the next line feed after the one given last, or the text's size when
  // there is none.
  std::size_t Next() {
    while (bits_ == 0) {
      if (next_block_ >= text_.size()) return text_.size();
      block_ = next_block_;
      bits_ = BlockBits(block_);
      next_block_ += kBlock;
    }
    const std::size_t position = block_ + static_cast<std::size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return position;
  }

 private:
  static constexpr std::size_t kBlock = 64;

  // Bit i is set when byte at + i is a line feed; bytes past the text's end are none.
  std::uint64_t BlockBits(std::size_t at) const;

  std::string_view text_;
  std::size_t block_ = 0, next_block_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace Import
