#pragma once
// What ended an import early, in the terms the Python half sorts failures by before it makes
// them Python's exceptions.

#include <pybind11/pybind11.h>

#include <exception>

#include "python/src/columnar_sink.h"

namespace pellim_python {

// (kind, details...) of the failure the import ended with; the sink gives the line it reached.
// Running out of memory is thrown on as std::bad_alloc (MemoryError).
pybind11::object DescribeFailure(const std::exception_ptr& failure, const ColumnarSink& sink);

}  // namespace pellim_python
