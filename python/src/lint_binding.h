#pragma once
// The lint of one file, as the Python half calls it: the engine runs without Python's lock,
// and its findings come back as columns.

#include <pybind11/pybind11.h>

#include <cstdint>

#include "python/src/cancellation.h"
#include "python/src/plugin_library.h"

namespace pellim_python {

// Lints one file: its findings as lists, and why it could not be linted whole, if so. path is
// the file as the interpreter's text; the engine reads it natively and the plug-in by its wide
// form.
pybind11::dict LintOne(const PluginLibrary& library, const pybind11::str& path_text,
                       std::int64_t max_per_rule, Cancellation* cancel);

}  // namespace pellim_python
