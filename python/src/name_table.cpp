#include "python/src/name_table.h"


namespace pellim_python {

namespace {

constexpr int kInitialBits = 10;

}  // namespace

NameTable::NameTable()
    : keys_(std::size_t{1} << kInitialBits, 0),
      ids_(keys_.size(), 0),
      mask_(keys_.size() - 1),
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
  keys_[slot] = key;
  ids_[slot] = id;
  if (++used_ * 2 > keys_.size()) Rehash();
  return id;
}

std::int32_t NameTable::Add(std::string_view name) {
  const auto id = static_cast<std::int32_t>(size());
  bytes_.append(name);
  offsets_.push_back(bytes_.size());
  return id;
}

void NameTable::Rehash() {
  std::vector<std::uint64_t> keys(keys_.size() * 2, 0);
  std::vector<std::int32_t> ids(keys.size(), 0);
  mask_ = keys.size() - 1;
  --shift_;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == 0) continue;
    std::size_t slot = Slot(keys_[i]);
    while (keys[slot] != 0) slot = (slot + 1) & mask_;
    keys[slot] = keys_[i];
    ids[slot] = ids_[i];
  }
  keys_.swap(keys);
  ids_.swap(ids);
}

}  // namespace pellim_python
