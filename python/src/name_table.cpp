/*
 * Gives each distinct name a number, counted from 0 in order of first sight, and keeps the bytes
 * of the names end to end. Short names are found through the slots and long ones through the map,
 * but both are stored by Add, so their numbers form one sequence.
 */
#include "python/src/name_table.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include "python/src/column.h"

namespace pellim_python {

namespace {

constexpr int kInitialBits = 10;

}  // namespace

NameTable::NameTable() : offsets_{0} { Rehash(std::size_t{1} << kInitialBits); }

NameTable::~NameTable() { std::free(slots_); }

void NameTable::Reserve(std::size_t names) {
  // At most half the slots in use, as the growth keeps it.
  const std::size_t size = std::bit_ceil(std::max<std::size_t>(names, 1) * 2);
  if (size > capacity_) Rehash(size);
}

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
  // The slot is filled before the table may grow: Rehash moves the entries, after which the index
  // found by FindPacked no longer holds.
  slots_[slot] = {key, id};
  if (++used_ * 2 > capacity_) Rehash(capacity_ * 2);
  return id;
}

std::int32_t NameTable::Add(std::string_view name) {
  const auto id = static_cast<std::int32_t>(size());
  bytes_.append(name);
  offsets_.push_back(bytes_.size());
  return id;
}

void NameTable::Rehash(std::size_t size) {
  auto* slots = static_cast<Slot_*>(std::calloc(size, sizeof(Slot_)));
  if (slots == nullptr) throw std::bad_alloc();
  AdviseLargePages(slots, size * sizeof(Slot_));
  mask_ = size - 1;
  // For 1024 slots this is 64 - 10 = 54, so Slot keeps the top ten bits, 0 to 1023. The size must
  // be a power of two.
  shift_ = 64 - std::countr_zero(size);
  for (std::size_t i = 0; i < capacity_; ++i) {
    const Slot_& entry = slots_[i];
    if (entry.key == 0) continue;
    std::size_t slot = Slot(entry.key);
    while (slots[slot].key != 0) slot = (slot + 1) & mask_;
    slots[slot] = entry;
  }
  std::free(slots_);
  slots_ = slots;
  capacity_ = size;
}

}  // namespace pellim_python
