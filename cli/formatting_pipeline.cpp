#include "cli/formatting_pipeline.h"

#include <utility>

namespace pellim_cli {

namespace {

// Large enough that writing costs a system call per few thousand records, small enough to stay
// in the processor's cache.
constexpr std::size_t kFlushSize = 256 * 1024;

}  // namespace

FormattingPipeline::FormattingPipeline(RecordWriter& writer, NameEncoding encoding, std::FILE* out)
    : encoding_(encoding), out_(out), writer_(writer) {
  pending_.reserve(kFlushSize + 4096);
  writer_.Begin(pending_);
  block_.resize(kRecordsPerBlock);
  worker_ = std::thread([this] { Work(); });
}

FormattingPipeline::~FormattingPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void FormattingPipeline::BeginFile(std::string_view file) {
  file_ = file;
  file_begun_ = false;
  unconvertible_line_.reset();
  records_written_ = 0;
}

void FormattingPipeline::Start(std::int64_t size) {
  Item item;
  item.kind = Item::kBeginFile;
  item.file = file_;
  item.size = size;
  Send(std::move(item));
  file_begun_ = true;
}

bool FormattingPipeline::Take(Record& record) {
  if (!file_begun_) Start(0);
  // Names of ASCII letters and digits read the same in either encoding.
  unsigned char high_bits = 0;
  for (char c : record.name) high_bits |= static_cast<unsigned char>(c);
  if (encoding_ == NameEncoding::kUtf8 && high_bits >= 0x80) {
    converted_.clear();
    if (!AppendCp1251AsUtf8(record.name, converted_)) {
      unconvertible_line_ = record.line;
      return false;
    }
    record.name.swap(converted_);
  }
  // A record the sink built in its place stays there; any other moves in.
  if (Record& place = block_[block_size_]; &place != &record) place = std::move(record);
  ++block_size_;
  ++records_written_;
  if (block_size_ == kRecordsPerBlock) SendBlock();
  return !formatting_failed_;
}

void FormattingPipeline::EndFile(bool show_if_empty) {
  if (!file_begun_) Start(0);
  SendBlock();
  Item item;
  item.kind = Item::kEndFile;
  item.show_if_empty = show_if_empty;
  Send(std::move(item));
  WaitUntilWritten();
  std::fflush(out_);
}

void FormattingPipeline::SendBlock() {
  if (block_size_ == 0) return;
  Item item;
  item.kind = Item::kRecords;
  item.records = std::move(block_);
  item.count = block_size_;
  block_size_ = 0;
  std::unique_lock lock(mutex_);
  // The import waits here while the formatting is behind, so memory stays bounded.
  changed_.wait(lock, [&] { return blocks_in_flight_ < kBlocksInFlight || failure_; });
  if (failure_) {
    // Nothing more can be written: the import stops, and EndFile says why.
    formatting_failed_ = true;
    block_ = std::move(item.records);
    return;
  }
  ++blocks_in_flight_;
  queue_.push_back(std::move(item));
  if (!spare_blocks_.empty()) {
    block_ = std::move(spare_blocks_.back());
    spare_blocks_.pop_back();
  } else {
    block_.resize(kRecordsPerBlock);
  }
  lock.unlock();
  changed_.notify_all();
}

void FormattingPipeline::Send(Item item) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
  }
  changed_.notify_all();
}

void FormattingPipeline::WaitUntilWritten() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || failure_; });
  if (failure_) std::rethrow_exception(failure_);
}

void FormattingPipeline::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) break;  // stopping, with nothing left
    Item item = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      switch (item.kind) {
        case Item::kBeginFile:
          writer_.BeginFile(item.file, item.size, pending_);
          break;
        case Item::kRecords:
          for (std::size_t i = 0; i < item.count; ++i) {
            writer_.Write(item.records[i], pending_);
            if (pending_.size() >= kFlushSize) WritePending();
          }
          break;
        case Item::kEndFile:
          writer_.EndFile(item.show_if_empty, pending_);
          WritePending();
          break;
      }
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      busy_ = false;
      changed_.notify_all();
      break;
    }
    lock.lock();
    if (item.kind == Item::kRecords) {
      --blocks_in_flight_;
      spare_blocks_.push_back(std::move(item.records));
    }
    busy_ = false;
    changed_.notify_all();
  }
  lock.unlock();
  WritePending();
}

void FormattingPipeline::WritePending() {
  if (pending_.empty()) return;
  std::fwrite(pending_.view().data(), 1, pending_.size(), out_);
  pending_.clear();
}

}  // namespace pellim_cli
