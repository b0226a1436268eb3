#pragma once
// What the plug-in tells of itself, and its check of a file's first two lines.

#include <pybind11/pybind11.h>

#include "python/src/plugin_library.h"

namespace pellim_python {

// The plug-in's name, identifier, format name, file filter and fixed number, and the module's
// path.
pybind11::dict Identity(const PluginLibrary& library);

// Whether the two lines begin the way a data file of this format does, as the plug-in sees it.
bool CheckFormat(const PluginLibrary& library, const pybind11::bytes& first,
                 const pybind11::bytes& second);

}  // namespace pellim_python
