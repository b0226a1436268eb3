/*
 * Moves the chosen columns of plain values into a Python dict as arrays, leaving those columns
 * empty.
 */
#include "python/src/column_arrays.h"

namespace pellim_python {

// A column not chosen gets no key, while a chosen one without records gives an array of length 0.
void StoreColumns(Columns& columns, unsigned chosen, pybind11::dict& result) {
  if (chosen & kLineColumn) result["line"] = ToArray(columns.line);
  if (chosen & kCodeColumn) result["code"] = ToArray(columns.code);
  if (chosen & kValueColumn) result["value"] = ToArray(columns.value);
  if (chosen & kValueAColumn) result["value_a"] = ToArray(columns.value_a);
  if (chosen & kValueBColumn) result["value_b"] = ToArray(columns.value_b);
  if (chosen & kKindColumn) result["kind"] = ToArray(columns.kind);
}

}  // namespace pellim_python
