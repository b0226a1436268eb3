#pragma once
// The record codes of the data file and the kind that a G, I or K record reports: the sink
// hears SetKind(1) for G, 2 for I and 3 for K, and an M record reports no kind.

#include <cstdint>
#include <optional>

namespace Host {

// In the order hosts number them: M, then G, I and K at the index of their kind.
inline constexpr char kRecordCodes[] = {'M', 'G', 'I', 'K'};

// The code of a record of this kind, or nothing for a kind the data file does not have.
constexpr std::optional<char> CodeOfKind(std::int32_t kind) {
  if (kind < 1 || kind > 3) return std::nullopt;
  return kRecordCodes[kind];
}

}  // namespace Host
