#pragma once
// The output of `pellim dump` as a two-thread pipeline. Each record the sink hands on has its name
// brought into the output's encoding at once (a name that cannot be converted stops the import
// there), then joins a block; full blocks go to a second thread, which formats them through the
// writer into a buffer and writes the buffer out whenever it fills. The import and the formatting
// so take two processors between them, and at most kBlocksInFlight blocks are ever held.
//
// Only whole records reach the output, so an import cut short, by an error or by Ctrl-C,
// leaves the output ending on a whole record.

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/encoding.h"
#include "cli/output_formats.h"
#include "cli/record_sink.h"

namespace pellim_cli {

inline constexpr std::size_t kRecordsPerBlock = 2048;
inline constexpr std::size_t kBlocksInFlight = 8;
inline constexpr std::size_t kCacheLine = 64;

class FormattingPipeline final : public RecordConsumer {
 public:
  // Writes what goes before every file (the CSV header), and starts the formatting thread.
  FormattingPipeline(RecordWriter& writer, NameEncoding encoding, std::FILE* out);
  // Writes what is left and ends the thread.
  ~FormattingPipeline();
  FormattingPipeline(const FormattingPipeline&) = delete;
  FormattingPipeline& operator=(const FormattingPipeline&) = delete;

  // Before each file's import.
  void BeginFile(std::string_view file);
  void Start(std::int64_t size) override;
  bool Take(Record& record) override;
  // The next place of the current block: the sink builds the record there.
  Record* NextRecord() override { return &block_[block_size_]; }
  // After each file's import: the end of its table, then everything written out, so a message
  // that follows comes after it. Rethrows what the formatting thread met (out of memory).
  void EndFile(bool show_if_empty);

  // The line of the name that could not be converted, which stopped the file's import.
  std::optional<std::int64_t> unconvertible_line() const { return unconvertible_line_; }
  // The records of the current file taken so far; all of them are written after EndFile.
  std::int64_t records_written() const { return records_written_; }

 private:
  struct Item {
    enum Kind { kBeginFile, kRecords, kEndFile } kind = kRecords;
    std::string file;
    std::int64_t size = 0;
    bool show_if_empty = false;
    // A block: kRecordsPerBlock records, of which the first count hold the file's. Its
    // records stay made from one use to the next, so that filling it makes no record anew.
    std::vector<Record> records;
    std::size_t count = 0;
  };

  void Send(Item item);
  void SendBlock();
  void WaitUntilWritten();
  void Work();
  void WritePending();

  // Each thread's members on cache lines of their own: the import's thread writes its members
  // with every record, and a line that both threads used would pass between their processors
  // as often.

  // The import's thread.
  alignas(kCacheLine) NameEncoding encoding_;
  std::FILE* out_;
  std::string converted_;
  std::string file_;
  bool file_begun_ = false;
  std::optional<std::int64_t> unconvertible_line_;
  std::int64_t records_written_ = 0;
  std::vector<Record> block_;
  std::size_t block_size_ = 0;
  bool formatting_failed_ = false;

  // Shared, under mutex_.
  alignas(kCacheLine) std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  std::vector<std::vector<Record>> spare_blocks_;
  std::size_t blocks_in_flight_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;

  // The formatting thread.
  alignas(kCacheLine) RecordWriter& writer_;
  OutputText pending_;
  std::thread worker_;
};

}  // namespace pellim_cli
