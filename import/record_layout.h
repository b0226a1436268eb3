#pragma once
// The columns of a data file's line, as data: what a host may include to size or lay out what
// it shows of the records, and what the plug-in's record reader and line splitter cut by. No
// header of ours is needed, and nothing past C++17.
//
// Columns of a line, counted from 1:
//   M        code 1, name 2-7, value 8-18
//   G, I, K  code 1, name 2-7, first value (A) 8-18, second value (B) 19-29
// Here a field is given as it is cut: its position counted from 0, and its length.

#include <cstddef>

namespace RecordLayout {

struct Field {
  std::size_t position;
  std::size_t length;
};

inline constexpr Field kCode{0, 1};
inline constexpr Field kName{1, 6};
inline constexpr Field kValue{7, 11};    // an M record's value; a G, I or K record's first one
inline constexpr Field kValueB{18, 11};  // a G, I or K record's second value

// The columns a record is read from; whatever follows them makes no difference.
inline constexpr std::size_t kLineWidth = kValueB.position + kValueB.length;

// The shortest line each record can be read from: a field may be cut short by the line's end,
// but a field that starts past it fails the import.
inline constexpr std::size_t kShortestOneValueLine = kValue.position;   // M
inline constexpr std::size_t kShortestTwoValueLine = kValueB.position;  // G, I, K

static_assert(kLineWidth == 29, "the data file's lines hold 29 columns of record");

}  // namespace RecordLayout
