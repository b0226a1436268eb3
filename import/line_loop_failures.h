#pragma once
// The failures the driver's line loop raises of its own, apart from the loop so that it reads
// top to bottom and the loop's callers need not see how they are made.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "import/record_reader.h"

namespace Import {

// Size and positions reach the sink as 32-bit counts.
inline constexpr std::uint64_t kLargestText = std::numeric_limits<std::int32_t>::max();

// Throws the std::out_of_range a host receives for a line too short for its record: the
// reader's text after the line's number ("line 12: ...").
[[noreturn]] void ThrowShortLine(std::size_t line_number, const ShortLineError& error);

// Throws std::length_error when a text of size bytes is longer than kLargestText.
void CheckTextSize(std::uint64_t size);

}  // namespace Import
