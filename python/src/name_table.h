#pragma once
// The distinct names of one import, each stored once, so that a name that repeats becomes one
// Python string however many records carry it. The names are the data file's bytes; the table
// also tells whether a name can be decoded from code page 1251 at all.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellim_python {

class NameTable {
 public:
  NameTable();

  // The number of the name, a new one for a name not seen before.
  std::int32_t Find(std::string_view name);

  std::size_t size() const { return offsets_.size() - 1; }
  std::string_view operator[](std::size_t id) const {
    return std::string_view(bytes_).substr(offsets_[id], offsets_[id + 1] - offsets_[id]);
  }
  // Whether the name holds a byte that code page 1251 leaves without a character.
  bool undecodable(std::int32_t id) const { return undecodable_[static_cast<std::size_t>(id)]; }

 private:
  std::int32_t Add(std::string_view name);
  void Rehash();

  // Names of up to seven bytes (every name of a record's six-column field) are keyed by their
  // bytes and length packed into one word, in an open-addressing table; longer ones by text.
  std::vector<std::uint64_t> keys_;  // 0: empty slot
  std::vector<std::int32_t> ids_;
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::int32_t> long_names_;

  std::string bytes_;
  std::vector<std::size_t> offsets_;
  std::vector<bool> undecodable_;
};

}  // namespace pellim_python
