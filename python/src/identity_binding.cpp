/*
 * Gives Python the plug-in's description of itself as a dict, and passes two lines to the
 * plug-in's own format check.
 */
#include "python/src/identity_binding.h"

#include <string>

#include "abi/call_plugin.h"

namespace py = pybind11;

namespace pellim_python {

py::dict Identity(const PluginLibrary& library) {
  const PluginIdentity identity = library.Identity();
  py::dict result;
  result["name"] = identity.name;
  result["identifier"] = identity.identifier;
  result["format"] = identity.format;
  result["file_filter"] = identity.file_filter;
  result["fixed_number"] = identity.fixed_number;
  result["module"] = library.path();
  return result;
}

bool CheckFormat(const PluginLibrary& library, const py::bytes& first, const py::bytes& second) {
  // The copies supply zero-terminated text that lives through the call; a zero byte inside a line
  // ends it early for C string reading.
  const std::string a = first, b = second;
  return Plugin::CallPlugin([&] { return library.plugin().CheckFormat(a.c_str(), b.c_str()); });
}

}  // namespace pellim_python
