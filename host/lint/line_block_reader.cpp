/*
 * Reads the file's lines on a background thread and packs them into blocks that the caller takes
 * in file order. Read fills each block without holding the lock and queues it in ready_; Take
 * hands it out, and GiveBack puts it in spare_, from which Read draws its next one. Finish turns
 * queueing into dropping and waits for the thread's end. Until done_ is set, lines_ belongs to the
 * reading thread; the mutex guards the queues, the flags and the failure.
 */
#include "host/lint/line_block_reader.h"

#include <utility>

namespace pellim_lint {

LineFacts LineBlock::Facts(std::size_t index) const {
  const OurLine& line = lines[index];
  LineFacts facts;
  facts.number = line.number;
  // A view into this block's text: it holds only until the block is filled again, changed or
  // destroyed.
  facts.text = std::string_view(text).substr(line.text_offset, line.text_length);
  facts.length = line.length;
  facts.lone_cr_column = line.lone_cr_column;
  facts.after_byte_order_mark = line.after_byte_order_mark;
  return facts;
}

LineBlockReader::LineBlockReader(const std::filesystem::path& path, std::int64_t skip)
    : lines_(path), skip_(skip) {
  thread_ = std::thread([this] { Read(); });
}

LineBlockReader::~LineBlockReader() {
  {
    std::lock_guard lock(mutex_);
    // The reading looks at this only after a block is filled, so the join waits for the one in
    // hand.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool LineBlockReader::Fill(LineBlock& block) {
  // Written through at once, as the pipeline does with its deliveries: a given-back block's
  // lines and text were last in the cache of a rules thread.
  block.lines.assign(kLinesPerBlock, OurLine{});
  block.text.assign(block.text.capacity(), '\0');
  block.text.clear();
  block.count = 0;
  block.last = false;
  while (block.count < kLinesPerBlock) {
    if (!lines_.Next()) {
      // Also reached with count 0: a file of exactly 1024 lines, none skipped, gives a full block
      // not marked last, then an empty one that is.
      block.last = true;
      return true;
    }
    OurLine& line = block.lines[block.count++];
    line.number = lines_.number();
    line.length = lines_.length();
    line.lone_cr_column = lines_.lone_cr_column();
    line.after_byte_order_mark = lines_.number() == 1 && lines_.began_with_bom();
    // 32 bits are enough: 1024 lines of at most 4096 kept bytes make 4,194,304 bytes.
    line.text_offset = static_cast<std::uint32_t>(block.text.size());
    line.text_length = static_cast<std::uint32_t>(lines_.text().size());
    block.text += lines_.text();
  }
  return false;
}

void LineBlockReader::Read() {
  try {
    while (lines_.number() < skip_ && lines_.Next()) {
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      LineBlock block;
      if (!spare_.empty()) {
        block = std::move(spare_.back());
        spare_.pop_back();
      }
      lock.unlock();
      const bool at_end = Fill(block);
      lock.lock();
      // The reading waits here while the import is behind.
      changed_.wait(lock, [&] { return ready_.size() < kBlocksAhead || stopping_ || dropping_; });
      if (stopping_) break;
      if (dropping_) {
        spare_.push_back(std::move(block));
      } else {
        ready_.push_back(std::move(block));
        changed_.notify_all();
      }
      if (at_end) break;
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
}

LineBlock LineBlockReader::Take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !ready_.empty() || done_; });
  if (!ready_.empty()) {
    LineBlock block = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return block;
  }
  if (failure_) std::rethrow_exception(failure_);
  LineBlock after_last;
  after_last.last = true;
  return after_last;
}

void LineBlockReader::GiveBack(LineBlock block) {
  std::lock_guard lock(mutex_);
  spare_.push_back(std::move(block));
}

const DataFileLines& LineBlockReader::Finish() {
  std::unique_lock lock(mutex_);
  dropping_ = true;
  while (!ready_.empty()) {
    spare_.push_back(std::move(ready_.front()));
    ready_.pop_front();
  }
  changed_.notify_all();
  // Once done_ is seen under the lock, the thread touches lines_ no more, so the caller can read
  // it without the lock.
  changed_.wait(lock, [&] { return done_; });
  if (failure_) std::rethrow_exception(failure_);
  return lines_;
}

}  // namespace pellim_lint
