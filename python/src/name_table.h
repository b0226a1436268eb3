#pragma once
// The distinct names of one import, each stored once, so that a name that repeats becomes one
// Python string however many records carry it. The names are the data file's bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellim_python {

class NameTable {
 public:
  NameTable();
  ~NameTable();
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  // Makes room for about this many distinct names at once, where the import expects them, so
  // that the table is not built again and again as it grows. The slots are memory that is
  // zero until written, so a file of few names touches few of them.
  void Reserve(std::size_t names);

  // Names of up to seven bytes (every name of a record's six-column field) are keyed by their
  // bytes and length packed into one word; longer ones by their text.
  static constexpr std::size_t kLongestPacked = 7;
  // The key of a name of at most kLongestPacked bytes; never 0.
  static std::uint64_t Pack(std::string_view name) {
    std::uint64_t key = static_cast<std::uint64_t>(name.size() + 1) << 56;
    for (std::size_t i = 0; i < name.size(); ++i) {
      key |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    return key;
  }

  // The number of the name, a new one for a name not seen before: by its packed key, or by
  // its text for a longer one.
  std::int32_t FindPacked(std::uint64_t key) {
    for (std::size_t slot = Slot(key);; slot = (slot + 1) & mask_) {
      if (slots_[slot].key == key) return slots_[slot].id;
      if (slots_[slot].key == 0) return AddPacked(key, slot);
    }
  }
  std::int32_t FindLong(std::string_view name);
  // Brings the slot of a key toward the cache, for a FindPacked soon after.
  void Prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[Slot(key)]); }

  std::size_t size() const { return offsets_.size() - 1; }
  std::string_view operator[](std::size_t id) const {
    return std::string_view(bytes_).substr(offsets_[id], offsets_[id + 1] - offsets_[id]);
  }

 private:
  // Fibonacci hashing: the top bits of the key times 2^64 / phi.
  std::size_t Slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift_);
  }
  std::int32_t AddPacked(std::uint64_t key, std::size_t slot);
  std::int32_t Add(std::string_view name);
  void Rehash(std::size_t size);

  // Open addressing with linear probing over the packed keys; key and number side by side, so
  // that a look-up touches one cache line.
  struct Slot_ {
    std::uint64_t key;  // 0: empty
    std::int32_t id;
  };
  // Zeroed memory from calloc: large blocks come as pages the kernel zeroes on first touch.
  Slot_* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t mask_ = 0;
  int shift_ = 0;
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::int32_t> long_names_;

  std::string bytes_;
  std::vector<std::size_t> offsets_;
};

}  // namespace pellim_python
