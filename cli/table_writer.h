#pragma once
// The table of `pellim dump`, for a person: one table per file, columns aligned by
// characters, numbers on the right, text on the left.
//
// Its columns are sized before the first row goes out, from a look-ahead of at most
// kTableLookAhead records. A file that ends within it gets columns just wide enough for its
// fields. A longer file gets columns wide enough for any field the data file can hold: a name
// of six characters, a number of the 11-character field in its shortest form (12 characters,
// as in -0.123456789), a line number of as many digits as the file's text has bytes.

#include <cstddef>
#include <memory>

#include "cli/output_formats.h"

namespace pellim_cli {

inline constexpr std::size_t kTableLookAhead = 4096;

std::unique_ptr<RecordWriter> MakeTableWriter(NameEncoding encoding);

}  // namespace pellim_cli
