#include "host/lint/line_pipeline.h"

#include <utility>

namespace pellim_lint {

namespace {

LineFacts FactsOf(const DataFileLines& lines) {
  LineFacts facts;
  facts.number = lines.number();
  facts.text = lines.text();
  facts.length = lines.length();
  facts.lone_cr_column = lines.lone_cr_column();
  facts.after_byte_order_mark = lines.number() == 1 && lines.began_with_bom();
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

LinePipeline::LinePipeline(DataFileLines& ours, Reporter& reporter)
    : ours_(ours), reporter_(reporter), block_(kLinesPerBlock) {
  worker_ = std::thread([this] { Work(); });
}

LinePipeline::~LinePipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void LinePipeline::Send() {
  Block block{std::move(block_), count_};
  count_ = 0;
  std::unique_lock lock(mutex_);
  // The import waits here while the rules are behind.
  changed_.wait(lock, [&] { return queue_.size() < kBlocksInFlight || failure_; });
  if (failure_) {
    block_ = std::move(block.lines);  // nothing more is checked; Drain says why
    return;
  }
  queue_.push_back(std::move(block));
  if (!spare_.empty()) {
    block_ = std::move(spare_.back());
    spare_.pop_back();
  } else {
    block_.resize(kLinesPerBlock);
  }
  lock.unlock();
  changed_.notify_all();
}

void LinePipeline::Drain() {
  if (count_ > 0) Send();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return (queue_.empty() && !busy_) || failure_; });
  if (failure_) std::rethrow_exception(failure_);
}

void LinePipeline::Work() {
  PluginReading reading;
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) break;
    Block block = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    bool reads_more = false;
    try {
      for (std::size_t i = 0; i < block.count; ++i) {
        if (!ours_.Next()) {
          reads_more = true;
          continue;
        }
        Unpack(block.lines[i], reading);
        CheckLine(FactsOf(ours_), reading, reporter_);
      }
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      busy_ = false;
      changed_.notify_all();
      break;
    }
    lock.lock();
    plugin_reads_more_ = plugin_reads_more_ || reads_more;
    spare_.push_back(std::move(block.lines));
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace pellim_lint
