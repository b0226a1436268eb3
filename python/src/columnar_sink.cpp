#include "python/src/columnar_sink.h"

#include <bit>
#include <cstring>

#include "codepage/cp1251.h"
#include "import/record_layout.h"

namespace pellim_python {

namespace {

// Whether a packed name holds 0x98, the byte code page 1251 leaves without a character: the
// classic test for a zero byte, on the name's bytes made 0 where they were 0x98.
bool HoldsUndecodableByte(std::uint64_t key) {
  const std::uint64_t length = (key >> 56) - 1;
  if (length == 0) return false;
  const std::uint64_t bytes_mask = length >= 8 ? ~0ull : (1ull << (8 * length)) - 1;
  const std::uint64_t x = (key ^ 0x9898989898989898ull) | ~bytes_mask;
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

bool HoldsUndecodableByte(const std::string& name) {
  for (char c : name) {
    if (Cp1251::kUtf8Forms[static_cast<unsigned char>(c)].length == 0) return true;
  }
  return false;
}

// The eight bytes from text, little-endian, where they lie within one page (and so can be read
// whatever follows the text's end); 0x01 bytes (no zero among them) where they would not, which
// sends the caller to the byte-by-byte way. The bytes past the text's end are masked off by the
// caller, so the address sanitizer is told not to look at this read.
__attribute__((no_sanitize("address"))) std::uint64_t ReadWordWithinPage(const char* text) {
  constexpr std::uintptr_t kPage = 4096;
  if ((reinterpret_cast<std::uintptr_t>(text) & (kPage - 1)) > kPage - sizeof(std::uint64_t)) {
    return 0x0101010101010101ull;
  }
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  return word;
}

}  // namespace

ColumnarSink::ColumnarSink(Columns& columns, NameWorker& names, const std::atomic<bool>* cancel,
                           Check check)
    : columns_(columns), names_(names), cancel_(cancel), check_(std::move(check)) {}

void PELLIM_CALL ColumnarSink::SetSize(std::int32_t size) {
  size_ = size;
  names_.ExpectBytes(size);
  // About one record in 24 bytes (G, I and K lines of RecordLayout::kLineWidth bytes bring
  // two): the columns take room for that many at once, and grow beyond it if the file holds
  // more.
  constexpr std::int64_t kBytesPerRecord = 24;
  static_assert(kBytesPerRecord > std::int64_t{RecordLayout::kLineWidth / 2} &&
                    kBytesPerRecord < std::int64_t{RecordLayout::kLineWidth},
                "between the bytes of a record of a full line and the line itself");
  if (size <= 0) return;
  const auto records = static_cast<std::size_t>(size / kBytesPerRecord) + 1024;
  columns_.line.reserve(records);
  columns_.code.reserve(records);
  columns_.value.reserve(records);
  columns_.value_a.reserve(records);
  columns_.value_b.reserve(records);
  columns_.kind.reserve(records);
}
void PELLIM_CALL ColumnarSink::SetPosition(std::int32_t position) { position_ = position; }
void PELLIM_CALL ColumnarSink::Finish() { finished_ = true; }

bool PELLIM_CALL ColumnarSink::CanContinue() {
  // A failing names' worker (out of memory) stops the import; its caller reports why.
  if (undecodable_line_ || stopped_ || names_.failed()) return false;
  if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
    cancelled_ = true;
    return false;
  }
  if (check_ && lines_ % kCheckInterval == 0 && lines_ > 0 && !check_(position_)) {
    stopped_ = true;
    return false;
  }
  ++lines_;
  return true;
}

void PELLIM_CALL ColumnarSink::SetSourceName(const char*) {}
void PELLIM_CALL ColumnarSink::SetMode(std::int32_t) {}

void PELLIM_CALL ColumnarSink::BeginRecord() {
  // Every line begins a record and G, I and K lines begin a second one: only what follows the
  // last beginning belongs to the record that EndRecord closes.
  name_key_ = NameTable::Pack({});
  value_ = value_a_ = value_b_ = kAbsent;
  has_value_ = false;
  kind_ = 0;
}

void PELLIM_CALL ColumnarSink::EndRecord() {
  if (undecodable_line_) return;
  if (name_key_ != 0 ? HoldsUndecodableByte(name_key_) : HoldsUndecodableByte(long_name_)) {
    undecodable_line_ = lines_;
    return;
  }
  std::int8_t code = -1;
  if (kind_ >= 1 && kind_ <= 3) {
    code = static_cast<std::int8_t>(kind_);  // G, I, K follow M in kCodes
  } else if (kind_ == 0 && has_value_) {
    code = 0;
  }
  columns_.line.push_back(lines_);
  columns_.code.push_back(code);
  if (name_key_ != 0) {
    names_.Add(name_key_);
  } else {
    names_.AddLong(long_name_);
  }
  columns_.value.push_back(value_);
  columns_.value_a.push_back(value_a_);
  columns_.value_b.push_back(value_b_);
  // A kind that does not fit the column's byte would be one no record code gives.
  columns_.kind.push_back(kind_ >= -128 && kind_ <= 127 ? static_cast<std::int8_t>(kind_) : 0);
  BeginRecord();
}

void PELLIM_CALL ColumnarSink::SetName(const char* name) {
  if (name == nullptr) name = "";
  // Packed as it is read: a record's name is at most six bytes, so one word read holds it and
  // its end, found as the word's first zero byte, where the word does not cross a page.
  const std::uint64_t word = ReadWordWithinPage(name);
  const std::uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
  if (zeros != 0) {
    const auto length = static_cast<std::size_t>(std::countr_zero(zeros) / 8);
    if (length <= NameTable::kLongestPacked) {
      const std::uint64_t bytes = length == 0 ? 0 : word & (~0ull >> (64 - 8 * length));
      name_key_ = bytes | static_cast<std::uint64_t>(length + 1) << 56;
      return;
    }
  }
  std::uint64_t key = 0;
  std::size_t length = 0;
  for (; length <= NameTable::kLongestPacked && name[length] != '\0'; ++length) {
    if (length < NameTable::kLongestPacked) {
      key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[length])) << (8 * length);
    }
  }
  if (length <= NameTable::kLongestPacked) {
    name_key_ = key | static_cast<std::uint64_t>(length + 1) << 56;
  } else {
    name_key_ = 0;
    long_name_ = name;
  }
}

void PELLIM_CALL ColumnarSink::SetValue(double value) {
  value_ = value;
  has_value_ = true;
}
void PELLIM_CALL ColumnarSink::SetValueA(double value) { value_a_ = value; }
void PELLIM_CALL ColumnarSink::SetValueB(double value) { value_b_ = value; }
void PELLIM_CALL ColumnarSink::SetKind(std::int32_t kind) { kind_ = kind; }

}  // namespace pellim_python
