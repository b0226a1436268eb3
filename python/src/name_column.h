#pragma once
// The name column as Python objects: the distinct names decoded from code page 1251 into
// strings, each made once, and a column holding for every record a reference to its own.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

#include "python/src/column.h"
#include "python/src/name_table.h"

namespace pellim_python {

// Appends the names [from, to) decoded; None for one that cannot be, which no record refers to
// (the sink stops before such a record). Needs the interpreter's lock.
void DecodeNames(const NameTable& names, std::size_t from, std::size_t to, pybind11::list& decoded);

// The name column of one or more imports: for each part (its distinct names, its records'
// numbers into them) a reference to the distinct name of every record, in order. One reference
// a record, no new string.
pybind11::array TakeNames(const pybind11::list& parts);

// The name column of a block read in parts: each of the block's distinct names made a string
// once, and every record given a reference to its own.
pybind11::array BlockNames(const NameTable& names, const Column<std::int32_t>& ids);

}  // namespace pellim_python
