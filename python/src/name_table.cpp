#include "python/src/name_table.h"

#include <bit>

namespace pellim_python {

namespace {

constexpr int kInitialBits = 10;

}  // namespace

NameTable::NameTable()
    : slots_(std::size_t{1} << kInitialBits, Slot_{0, 0}),
      mask_(slots_.size() - 1),
      shift_(64 - kInitialBits),
      offsets_{0} {}

std::int32_t NameTable::FindLong(std::string_view name) {
  const auto found = long_names_.find(std::string(name));
  if (found != long_names_.end()) return found->second;
  const std::int32_t id = Add(name);
  long_names_.emplace(std::string(name), id);
  return id;
}

std::int32_t NameTable::AddPacked(std::uint64_t key, std::size_t slot) {
  char bytes[kLongestPacked];
  const std::size_t length = (key >> 56) - 1;
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(key >> (8 * i));
  const std::int32_t id = Add(std::string_view(bytes, length));
  slots_[slot] = {key, id};
  if (++used_ * 2 > slots_.size()) Rehash(slots_.size() * 2);
  return id;
}

std::int32_t NameTable::Add(std::string_view name) {
  const auto id = static_cast<std::int32_t>(size());
  bytes_.append(name);
  offsets_.push_back(bytes_.size());
  return id;
}

void NameTable::Rehash(std::size_t size) {
  std::vector<Slot_> slots(size, Slot_{0, 0});
  mask_ = size - 1;
  shift_ = 64 - std::countr_zero(size);
  for (const Slot_& entry : slots_) {
    if (entry.key == 0) continue;
    std::size_t slot = Slot(entry.key);
    while (slots[slot].key != 0) slot = (slot + 1) & mask_;
    slots[slot] = entry;
  }
  slots_.swap(slots);
}

}  // namespace pellim_python
