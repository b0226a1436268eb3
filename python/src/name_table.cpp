#include "python/src/name_table.h"

#include "codepage/cp1251.h"

namespace pellim_python {

namespace {

constexpr std::size_t kLongestPacked = 7;

// The bytes in the low seven bytes and the length + 1 in the top one, so no key is 0.
std::uint64_t Pack(std::string_view name) {
  std::uint64_t key = static_cast<std::uint64_t>(name.size() + 1) << 56;
  for (std::size_t i = 0; i < name.size(); ++i) {
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
  }
  return key;
}

std::size_t Slot(std::uint64_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 20) & mask;
}

}  // namespace

NameTable::NameTable() : keys_(1024, 0), ids_(1024, 0), offsets_{0} {}

std::int32_t NameTable::Find(std::string_view name) {
  if (name.size() > kLongestPacked) {
    const auto found = long_names_.find(std::string(name));
    if (found != long_names_.end()) return found->second;
    const std::int32_t id = Add(name);
    long_names_.emplace(std::string(name), id);
    return id;
  }
  const std::uint64_t key = Pack(name);
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t slot = Slot(key, mask);; slot = (slot + 1) & mask) {
    if (keys_[slot] == key) return ids_[slot];
    if (keys_[slot] == 0) {
      const std::int32_t id = Add(name);
      keys_[slot] = key;
      ids_[slot] = id;
      if (++used_ * 2 > keys_.size()) Rehash();
      return id;
    }
  }
}

std::int32_t NameTable::Add(std::string_view name) {
  const auto id = static_cast<std::int32_t>(size());
  bool undecodable = false;
  for (char c : name) undecodable |= Cp1251::kUtf8Forms[static_cast<unsigned char>(c)].length == 0;
  bytes_.append(name);
  offsets_.push_back(bytes_.size());
  undecodable_.push_back(undecodable);
  return id;
}

void NameTable::Rehash() {
  std::vector<std::uint64_t> keys(keys_.size() * 2, 0);
  std::vector<std::int32_t> ids(keys.size(), 0);
  const std::size_t mask = keys.size() - 1;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] == 0) continue;
    std::size_t slot = Slot(keys_[i], mask);
    while (keys[slot] != 0) slot = (slot + 1) & mask;
    keys[slot] = keys_[i];
    ids[slot] = ids_[i];
  }
  keys_.swap(keys);
  ids_.swap(ids);
}

}  // namespace pellim_python
