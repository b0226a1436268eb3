#pragma once
// The sink's columns of plain values handed to numpy: each column's block becomes its array's
// memory, with no copy.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdlib>

#include "python/src/column.h"
#include "python/src/columnar_sink.h"

namespace pellim_python {

// The column's block becomes the array's memory, freed with the array.
template <typename T>
pybind11::array ToArray(Column<T>& column) {
  const std::size_t size = column.size();
  T* const block = column.Release();
  pybind11::capsule owner(block, [](void* p) { std::free(p); });
  return pybind11::array_t<T>({size}, {sizeof(T)}, block, owner);
}

// The chosen columns (ColumnBit) of plain values into the result, each its block as an array.
void StoreColumns(Columns& columns, unsigned chosen, pybind11::dict& result);

}  // namespace pellim_python
