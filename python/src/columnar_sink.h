#pragma once
// The Python package's import sink: every record goes into columns of plain values, its name
// to the names' worker, so the import makes no Python object itself. It runs without Python's
// lock; every few thousand lines it hands a check to its caller (signals, progress), which may
// take the lock for it.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "abi/import_sink.h"
#include "python/src/column.h"
#include "python/src/name_worker.h"

namespace pellim_python {

// The record codes in the order of the code column's numbers.
inline constexpr char kCodes[] = {'M', 'G', 'I', 'K'};

// The columns a caller may choose, as bits: a column not chosen is not stored at all.
enum ColumnBit : unsigned {
  kLineColumn = 1u << 0,
  kCodeColumn = 1u << 1,
  kNameColumn = 1u << 2,
  kValueColumn = 1u << 3,
  kValueAColumn = 1u << 4,
  kValueBColumn = 1u << 5,
  kKindColumn = 1u << 6,
  kEveryColumn = (1u << 7) - 1,
};

struct Columns {
  Column<std::int64_t> line;  // 1-based line of the data file
  Column<std::int8_t> code;   // index into kCodes; -1 for a record of no known code
  Column<double> value;       // NaN where the record has none
  Column<double> value_a;
  Column<double> value_b;
  Column<std::int8_t> kind;  // 0 where the record has none (M)
  // Without a names' worker (an import read in parts): each record's name packed
  // (NameTable::Pack), or for a longer one its index into long_names.
  Column<std::uint64_t> name_key;
  std::vector<std::string> long_names;

  void reserve(std::size_t records, unsigned chosen);
};

class ColumnarSink final : public IImportSink {
 public:
  // Lines between two checks.
  static constexpr std::int64_t kCheckInterval = 4096;
  // Called every kCheckInterval lines with the position reached; false stops the import.
  using Check = std::function<bool(std::int64_t position)>;

  // Called on the import's thread each time the columns hold another block of records; it
  // takes them and leaves the columns empty.
  using BlockFull = std::function<void()>;

  // Each record's name goes to names, in record order, or with no worker to the columns'
  // name_key. cancel, if given, stops the import at the next line once it is set (another
  // thread's failure or interruption). check may be empty.
  ColumnarSink(Columns& columns, NameWorker* names, const std::atomic<bool>* cancel, Check check);

  // Only these columns (ColumnBit) are stored.
  void ChooseColumns(unsigned chosen) { chosen_ = chosen; }
  // The import stops, with no failure, once it has made this many records.
  void LimitRecords(std::int64_t records) { record_limit_ = records; }
  // The records are handed on in blocks of this many, through full; the columns are then sized
  // for one block instead of for the whole file.
  void DeliverBlocks(std::int64_t records, BlockFull full) {
    block_records_ = records;
    block_end_ = records;
    block_full_ = std::move(full);
  }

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
  // SetSize came: the file was opened and read.
  std::optional<std::int64_t> size() const { return size_; }
  std::int64_t position() const { return position_; }
  bool finished() const { return finished_; }
  // The line of the first record whose name code page 1251 cannot decode; the import stopped
  // there, and that record and everything after it were left out.
  std::optional<std::int64_t> undecodable_line() const { return undecodable_line_; }
  bool cancelled() const { return cancelled_; }
  // The check said stop.
  bool stopped() const { return stopped_; }
  std::int64_t records() const { return records_; }
  // The import stopped at the records' limit.
  bool limit_reached() const { return limit_reached_; }

 private:
  static constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();

  Columns& columns_;
  NameWorker* names_;
  const std::atomic<bool>* cancel_;
  Check check_;
  unsigned chosen_ = kEveryColumn;
  std::int64_t record_limit_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t block_records_ = 0;
  std::int64_t block_end_ = std::numeric_limits<std::int64_t>::max();
  BlockFull block_full_;
  std::int64_t records_ = 0;
  bool limit_reached_ = false;

  // The name of the record begun last: packed, or in long_name_ when it is longer.
  std::uint64_t name_key_ = 0;
  std::string long_name_;
  double value_ = kAbsent, value_a_ = kAbsent, value_b_ = kAbsent;
  std::int32_t kind_ = 0;
  bool has_value_ = false;

  std::int64_t lines_ = 0;
  std::int64_t position_ = 0;
  std::optional<std::int64_t> size_;
  std::optional<std::int64_t> undecodable_line_;
  bool finished_ = false;
  bool cancelled_ = false;
  bool stopped_ = false;
};

}  // namespace pellim_python
