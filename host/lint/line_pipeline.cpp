#include "host/lint/line_pipeline.h"

#include <algorithm>
#include <utility>

namespace pellim_lint {

namespace {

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

LinePipeline::LinePipeline(LineBlockReader& ours, std::int64_t first_number, Reporter& reporter)
    : ours_(ours), reporter_(reporter), deliveries_(kLinesPerBlock), last_line_(first_number - 1) {
  const unsigned processors = std::thread::hardware_concurrency();
  const int workers = processors >= 3 ? 2 : 1;
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { RunRules(); });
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
  // Called by the sink inside the plug-in's import: what fails here waits for Drain.
  try {
    Pair();
  } catch (...) {
    std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
  }
  count_ = 0;
  changed_.notify_all();
}

void LinePipeline::Pair() {
  if (count_ == 0) return;
  if (ours_ended_) {
    plugin_reads_more_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (failure_) return;  // nothing more is checked; Drain says why
  }
  LineBlock ours = ours_.Take();  // the import waits here while our reading is behind
  ours_ended_ = ours.last;
  const std::size_t paired = std::min(count_, ours.count);
  if (count_ > ours.count) plugin_reads_more_ = true;
  if (paired < ours.count) KeepUndelivered(ours, paired);
  if (paired == 0) {
    ours_.GiveBack(std::move(ours));
    return;
  }
  last_line_ = ours.lines[paired - 1].number;
  // The next block's place first, so that the sink always has one.
  std::vector<LineReading> next;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // Written through at once: its lines were last in the cache of a rules thread, and taking
  // them back one at a time, as the sink writes each line, stalls the import at every line.
  next.assign(kLinesPerBlock, LineReading{});
  Batch batch{std::move(ours), std::move(deliveries_), paired, 0};
  deliveries_ = std::move(next);
  std::unique_lock lock(mutex_);
  // The import waits here while the rules are behind.
  changed_.wait(lock, [&] { return queue_.size() < kBlocksInFlight || failure_; });
  if (failure_) return;
  batch.sequence = sent_;
  queue_.push_back(std::move(batch));
  ++sent_;
}

void LinePipeline::KeepUndelivered(const LineBlock& block, std::size_t index) {
  undelivered_ = block.lines[index];
  undelivered_text_.assign(block.text, undelivered_.text_offset, undelivered_.text_length);
  undelivered_.text_offset = 0;
  has_undelivered_ = true;
}

void LinePipeline::Drain() {
  if (count_ > 0) Send();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || failure_; });
  if (failure_) std::rethrow_exception(failure_);
}

bool LinePipeline::FirstUndelivered(LineFacts& facts) {
  while (!has_undelivered_ && !ours_ended_) {
    LineBlock block = ours_.Take();
    ours_ended_ = block.last;
    if (block.count > 0) KeepUndelivered(block, 0);
    ours_.GiveBack(std::move(block));
  }
  if (!has_undelivered_) return false;
  facts.number = undelivered_.number;
  facts.text = undelivered_text_;
  facts.length = undelivered_.length;
  facts.lone_cr_column = undelivered_.lone_cr_column;
  facts.after_byte_order_mark = undelivered_.after_byte_order_mark;
  return true;
}

void LinePipeline::RunRules() {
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
    Batch batch = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    changed_.notify_all();  // the import may be waiting for room
    try {
      holding.held.clear();
      for (std::size_t i = 0; i < batch.count; ++i) {
        Unpack(batch.deliveries[i], reading);
        CheckLine(batch.ours.Facts(i), reading, holding);
      }
      lock.lock();
      changed_.wait(lock, [&] { return next_report_ == batch.sequence || failure_; });
      lock.unlock();
      // This thread alone reports now: the next block's waits for next_report_ to move on.
      for (Held& held : holding.held) {
        reporter_.Report(held.rule, held.line, held.column, std::move(held.message));
      }
      holding.held.clear();
      ours_.GiveBack(std::move(batch.ours));
      lock.lock();
      spare_.push_back(std::move(batch.deliveries));
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      failure_ = std::current_exception();
      --busy_;
      changed_.notify_all();
      break;
    }
    ++next_report_;
    --busy_;
    changed_.notify_all();
  }
}

}  // namespace pellim_lint
