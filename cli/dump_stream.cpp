#include "cli/dump_stream.h"

namespace pellim_cli {

namespace {

// Large enough that writing costs a system call per few thousand records, small enough to stay
// in the processor's cache.
constexpr std::size_t kFlushSize = 256 * 1024;

}  // namespace

DumpStream::DumpStream(RecordWriter& writer, NameEncoding encoding, std::FILE* out)
    : writer_(writer), encoding_(encoding), out_(out) {
  pending_.reserve(kFlushSize + 4096);
  writer_.Begin(pending_);
}

void DumpStream::BeginFile(std::string_view file) {
  file_ = file;
  file_begun_ = false;
  unconvertible_line_.reset();
  records_written_ = 0;
}

void DumpStream::Start(std::int64_t size) {
  writer_.BeginFile(file_, size, pending_);
  file_begun_ = true;
}

bool DumpStream::Take(Record& record) {
  if (!file_begun_) Start(0);
  // Names of ASCII letters and digits read the same in either encoding.
  bool ascii = true;
  for (char c : record.name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (encoding_ == NameEncoding::kUtf8 && !ascii) {
    converted_.clear();
    if (!AppendCp1251AsUtf8(record.name, converted_)) {
      unconvertible_line_ = record.line;
      return false;
    }
    record.name.swap(converted_);
  }
  writer_.Write(record, pending_);
  ++records_written_;
  if (pending_.size() >= kFlushSize) Flush();
  return true;
}

void DumpStream::EndFile(bool show_if_empty) {
  if (!file_begun_) Start(0);
  writer_.EndFile(show_if_empty, pending_);
  Flush();
}

void DumpStream::Flush() {
  if (pending_.empty()) return;
  std::fwrite(pending_.view().data(), 1, pending_.size(), out_);
  pending_.clear();
}

}  // namespace pellim_cli
