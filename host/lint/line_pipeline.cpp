#include "host/lint/line_pipeline.h"

#include <utility>

namespace pellim_lint {

namespace {

LineFacts FactsOf(const LineReading& line, const std::string& text) {
  LineFacts facts;
  facts.number = line.number;
  facts.text = std::string_view(text).substr(line.text_offset, line.text_length);
  facts.length = line.length;
  facts.lone_cr_column = line.lone_cr_column;
  facts.after_byte_order_mark = line.after_byte_order_mark;
  return facts;
}

// The delivery in the form the rules take, the name borrowed from it.
void Unpack(const LineReading& line, PluginReading& reading) {
  reading.record = (line.flags & LineReading::kRecord) != 0;
  reading.failed = (line.flags & LineReading::kFailed) != 0;
  reading.name = std::string_view(line.name, line.name_length);
  auto optional = [&](std::uint8_t flag, double value) {
    return (line.flags & flag) != 0 ? std::optional<double>(value) : std::nullopt;
  };
  reading.value = optional(LineReading::kValue, line.value_or_a);
  reading.value_a = optional(LineReading::kValueA, line.value_or_a);
  reading.value_b = optional(LineReading::kValueB, line.value_b);
  reading.kind = (line.flags & LineReading::kKind) != 0 ? std::optional<std::int32_t>(line.kind)
                                                        : std::nullopt;
}

}  // namespace

LinePipeline::LinePipeline(Reporter& reporter) : reporter_(reporter) {
  block_.lines.resize(kLinesPerBlock);
  const unsigned processors = std::thread::hardware_concurrency();
  const int workers = processors >= 3 ? 2 : 1;
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

LineReading& LinePipeline::Next(const DataFileLines& ours) {
  LineReading& line = block_.lines[block_.count];
  line.number = ours.number();
  line.length = ours.length();
  line.lone_cr_column = ours.lone_cr_column();
  line.after_byte_order_mark = ours.number() == 1 && ours.began_with_bom();
  line.text_offset = static_cast<std::uint32_t>(block_.text.size());
  line.text_length = static_cast<std::uint32_t>(ours.text().size());
  block_.text += ours.text();
  return line;
}

LinePipeline::~LinePipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void LinePipeline::Send() {
  Block block = std::move(block_);
  std::unique_lock lock(mutex_);
  // The import waits here while the rules are behind.
  changed_.wait(lock, [&] { return queue_.size() < kBlocksInFlight || failure_; });
  if (failure_) {
    block_ = std::move(block);  // nothing more is checked; Drain says why
    block_.count = 0;
    block_.text.clear();
    return;
  }
  block.sequence = sent_++;
  queue_.push_back(std::move(block));
  if (!spare_.empty()) {
    block_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    block_ = Block{};
    block_.lines.resize(kLinesPerBlock);
  }
  block_.count = 0;
  block_.text.clear();
  lock.unlock();
  changed_.notify_all();
}

void LinePipeline::Drain() {
  if (block_.count > 0) Send();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || failure_; });
  if (failure_) std::rethrow_exception(failure_);
}

void LinePipeline::Work() {
  // The findings of one block, held until the blocks before it have given theirs. Their line
  // texts lie in the block, which stays here until they are given.
  struct Held {
    std::string_view rule;
    LineFacts line;
    std::int64_t column;
    std::string message;
  };
  class HoldingReporter final : public Reporter {
   public:
    void Report(std::string_view rule, const LineFacts& line, std::int64_t column,
                std::string message) override {
      held.push_back({rule, line, column, std::move(message)});
    }
    std::vector<Held> held;
  } holding;

  PluginReading reading;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_ || failure_; });
    if (queue_.empty() || failure_) break;
    Block block = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    try {
      holding.held.clear();
      for (std::size_t i = 0; i < block.count; ++i) {
        Unpack(block.lines[i], reading);
        CheckLine(FactsOf(block.lines[i], block.text), reading, holding);
      }
      lock.lock();
      changed_.wait(lock, [&] { return next_report_ == block.sequence || failure_; });
      lock.unlock();
      // This thread alone reports now: the next block's waits for next_report_ to move on.
      for (Held& held : holding.held) {
        reporter_.Report(held.rule, held.line, held.column, std::move(held.message));
      }
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      --busy_;
      changed_.notify_all();
      break;
    }
    lock.lock();
    ++next_report_;
    spare_.push_back(std::move(block));
    --busy_;
    changed_.notify_all();
  }
}

}  // namespace pellim_lint
