#pragma once
// The whole-file import into columns, as the Python half's readers call it: the plug-in reads
// the file without Python's lock, and the columns come back as numpy arrays.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>

#include "python/src/cancellation.h"
#include "python/src/plugin_library.h"

namespace pellim_python {

// No limit on the records: the import reads to the end of the file.
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// One import into columns. progress, if not None, is called with the position reached every
// few thousand lines, under the lock taken for the signal check at the same moment. Only the
// chosen columns (ColumnBit) are stored, and the import stops after record_limit records.
pybind11::dict ImportIntoColumns(const PluginLibrary& library, const pybind11::str& path_text,
                                 pybind11::object progress, Cancellation* cancel, unsigned chosen,
                                 std::int64_t record_limit);

}  // namespace pellim_python
