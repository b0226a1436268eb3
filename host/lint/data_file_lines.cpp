#include "host/lint/data_file_lines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/open_file.h"

namespace pellim_lint {

namespace {

constexpr std::size_t kBlockSize = 1 << 20;

// The bytes that end a stretch of ordinary characters.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  special['\n'] = special['\r'] = special['\0'] = special[0x1A] = true;
  return special;
}();

// Whether a byte of the word is a line feed, a CR, a zero byte or a Ctrl-Z: a byte b equals c
// when b ^ c is zero, and (x - 0x01..) & ~x & 0x80.. is nonzero when a byte of x is zero.
bool HasSpecialByte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  auto has_zero = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
  return has_zero(word) || has_zero(word ^ (kOnes * '\n')) || has_zero(word ^ (kOnes * '\r')) ||
         has_zero(word ^ (kOnes * 0x1A));
}

bool IsPadding(unsigned char byte) {
  return byte == '\0' || byte == 0x1A || byte == '\r' || byte == '\n' || byte == ' ' ||
         byte == '\t';
}

}  // namespace

DataFileLines::DataFileLines(const std::filesystem::path& path) {
  errno = 0;
  file_ = Host::OpenForReading(path);
  if (file_ == nullptr) {
    errno_value_ = errno != 0 ? errno : EIO;
    return;
  }
  buffer_.resize(kBlockSize);
  text_.reserve(kKeptLineLength);
}

DataFileLines::~DataFileLines() {
  if (file_ != nullptr) std::fclose(file_);
}

bool DataFileLines::Fill() {
  if (file_ == nullptr) return false;
  position_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (end_ == 0 && std::ferror(file_)) read_failed_ = true;
  return end_ > 0;
}

void DataFileLines::Append(const char* from, std::size_t count) {
  if (count == 0) return;
  if (lone_cr_candidate_ != 0 && lone_cr_column_ == 0) lone_cr_column_ = lone_cr_candidate_;
  if (text_.size() < kKeptLineLength) {
    text_.append(from, std::min(count, kKeptLineLength - text_.size()));
  }
  length_ += static_cast<std::int64_t>(count);
}

void DataFileLines::AppendLoneCr() {
  pending_cr_ = false;
  const std::int64_t column = length_ + 1;
  const char cr = '\r';
  Append(&cr, 1);
  // A CR at the very end of its line leaves the line's fields as they are; only one with more
  // of the line after it runs two lines into one.
  if (lone_cr_candidate_ == 0) lone_cr_candidate_ = column;
}

std::size_t DataFileLines::OrdinaryUntil(std::size_t from) const {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
  std::size_t stop = from;
  // Eight bytes at a time while none of them is special, then byte by byte.
  while (stop + 8 <= end_) {
    std::uint64_t word;
    std::memcpy(&word, bytes + stop, 8);
    if (HasSpecialByte(word)) break;
    stop += 8;
  }
  while (stop < end_ && !kSpecial[bytes[stop]]) ++stop;
  return stop;
}

bool DataFileLines::Next() {
  if (text_ended_) return false;
  // Most lines end with LF or CR LF in the block in hand and hold no other special byte: such
  // a line is seen where it lies, without a copy.
  if (!pending_cr_ && position_ < end_) {
    const std::size_t stop = OrdinaryUntil(position_);
    std::size_t next = 0;
    if (stop < end_ && buffer_[stop] == '\n') {
      next = stop + 1;
    } else if (stop + 1 < end_ && buffer_[stop] == '\r' && buffer_[stop + 1] == '\n') {
      next = stop + 2;
    }
    if (next != 0) {
      length_ = static_cast<std::int64_t>(stop - position_);
      lone_cr_candidate_ = 0;
      lone_cr_column_ = 0;
      in_place_ =
          std::string_view(buffer_.data() + position_, std::min(stop - position_, kKeptLineLength));
      is_in_place_ = true;
      position_ = next;
      ++number_;
      return true;
    }
  }
  is_in_place_ = false;
  text_.clear();
  length_ = 0;
  lone_cr_candidate_ = 0;
  lone_cr_column_ = 0;
  bool any = false;  // a byte of this line came, a CR included
  for (;;) {
    if (position_ == end_ && !Fill()) {
      text_ended_ = true;
      if (pending_cr_) AppendLoneCr();
      if (!any) return false;
      ++number_;
      return true;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
    if (at_start_) {
      // The mark is only ever at the file's very start; a block boundary inside it is as
      // unlikely as a file shorter than a block that holds one, so the first block decides.
      at_start_ = false;
      began_with_bom_ = end_ >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    }
    if (pending_cr_ && bytes[position_] != '\n') {
      if (bytes[position_] == '\0' || bytes[position_] == 0x1A) {
        pending_cr_ = false;  // kept in the line, but nothing follows it there
        const char cr = '\r';
        Append(&cr, 1);
      } else {
        AppendLoneCr();
      }
    }
    const std::size_t stop = OrdinaryUntil(position_);
    Append(buffer_.data() + position_, stop - position_);
    any = any || stop > position_;
    if (stop == end_) {
      position_ = end_;
      continue;
    }
    const unsigned char byte = bytes[stop];
    position_ = stop + 1;
    any = true;
    switch (byte) {
      case '\n':
        pending_cr_ = false;  // CR LF: the CR is part of the line end
        ++number_;
        return true;
      case '\r':
        if (pending_cr_) AppendLoneCr();
        pending_cr_ = true;
        break;
      default: {  // a zero byte or a Ctrl-Z: the text ends here
        const bool line_has_text = length_ > 0;
        ScanAfterEnd(byte);
        text_ended_ = true;
        if (early_end_) {
          early_end_->line = number_ + 1;
          early_end_->column = length_ + 1;
        }
        // An end byte that begins a line ends the text after the line before it.
        if (!line_has_text) return false;
        ++number_;
        return true;
      }
    }
  }
}

void DataFileLines::ScanAfterEnd(unsigned char byte) {
  // The rest of the file from the byte on: its lines that hold more than padding are lost.
  std::int64_t lost = 0;
  bool line_has_content = false;
  for (;;) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
    for (; position_ < end_; ++position_) {
      const unsigned char c = bytes[position_];
      if (c == '\n') {
        if (line_has_content) ++lost;
        line_has_content = false;
      } else if (!IsPadding(c)) {
        line_has_content = true;
      }
    }
    if (!Fill()) break;
  }
  if (line_has_content) ++lost;
  if (lost > 0) {
    early_end_.emplace();
    early_end_->byte = byte;
    early_end_->lines_lost = lost;
  }
}

}  // namespace pellim_lint
