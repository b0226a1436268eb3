#pragma once
// The host's import sink: it hands each record of one import on as soon as the record ends,
// counts lines so an error can name its line, reports progress and answers CanContinue from
// the interrupt flag.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "abi/import_sink.h"

namespace pellim_cli {

class ImportProgress;

struct Record {
  std::int64_t line = 0;          // 1-based line of the data file
  char code = '?';                // M, G, I or K
  std::string name;               // the file's bytes, unconverted
  std::optional<double> value;    // M records
  std::optional<double> value_a;  // G, I and K records
  std::optional<double> value_b;
  std::optional<std::int32_t> kind;

  bool operator==(const Record&) const = default;
};

// Where the sink's records go.
class RecordConsumer {
 public:
  // The length of the file's text, before the first record.
  virtual void Start(std::int64_t size) = 0;
  // One record, complete; the consumer may take its fields. False stops the import at the
  // next line, and no record after this one is offered.
  virtual bool Take(Record& record) = 0;
  // Where the sink may build the next record, so that Take finds it in place and nothing is
  // moved; null to have it built in the sink. Good until the next Take or Start.
  virtual Record* NextRecord() { return nullptr; }

 protected:
  ~RecordConsumer() = default;
};

class RecordSink final : public IImportSink {
 public:
  // interrupted: once set, the next CanContinue answers false and the import ends cleanly.
  // progress may be null.
  RecordSink(const std::atomic<bool>& interrupted, ImportProgress* progress,
             RecordConsumer& consumer);
  RecordSink(const RecordSink&) = delete;
  RecordSink& operator=(const RecordSink&) = delete;

  void PELLIM_CALL SetSize(std::int32_t size) override;
  void PELLIM_CALL SetPosition(std::int32_t position) override;
  void PELLIM_CALL Finish() override;
  bool PELLIM_CALL CanContinue() override;
  void PELLIM_CALL SetSourceName(const char* name) override;
  void PELLIM_CALL SetMode(std::int32_t mode) override;
  void PELLIM_CALL BeginRecord() override;
  void PELLIM_CALL EndRecord() override;
  void PELLIM_CALL SetName(const char* name) override;
  void PELLIM_CALL SetValue(double value) override;
  void PELLIM_CALL SetValueA(double value) override;
  void PELLIM_CALL SetValueB(double value) override;
  void PELLIM_CALL SetKind(std::int32_t kind) override;

  // Lines the import has gone into: the line of a failure, if one comes.
  std::int64_t lines() const { return lines_; }
  // The file was opened and read: SetSize came.
  bool started() const { return started_; }
  bool finished() const { return finished_; }
  // CanContinue answered false for the interrupt.
  bool cancelled() const { return cancelled_; }
  // The consumer refused a record.
  bool refused() const { return refused_; }

 private:
  const std::atomic<bool>& interrupted_;
  ImportProgress* progress_;
  RecordConsumer& consumer_;
  // The record being built: the consumer's, or own_ when it has no place for it.
  void UseNextRecord();
  Record own_;
  Record* current_ = &own_;
  std::int64_t lines_ = 0;
  bool started_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  bool refused_ = false;
};

}  // namespace pellim_cli
