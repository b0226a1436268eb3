// _pellim, the compiled half of the Python package: the plug-in module loaded as a host loads
// it, and the import into columns, run without Python's lock. The package's Python half makes
// the arrays into frames and the failures into Python's exceptions. This file is the module's
// table of contents; each binding lives in a file of its own.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "python/src/block_binding.h"
#include "python/src/cancellation.h"
#include "python/src/columnar_sink.h"
#include "python/src/identity_binding.h"
#include "python/src/import_binding.h"
#include "python/src/lint_binding.h"
#include "python/src/name_column.h"
#include "python/src/plugin_library.h"

namespace py = pybind11;

PYBIND11_MODULE(_pellim, m) {
  using namespace pellim_python;
  m.doc() = "The plug-in loaded as a host loads it, and its import into numpy columns.";
  py::register_exception<ModuleError>(m, "ModuleError", PyExc_OSError);

  // Before the methods that take it, so that their signatures name it by its Python name.
  py::class_<Cancellation>(m, "Cancellation")
      .def(py::init<>())
      .def("cancel", [](Cancellation& c) { c.flag.store(true); })
      .def_property_readonly("cancelled", [](const Cancellation& c) { return c.flag.load(); });

  py::class_<PluginLibrary>(m, "Plugin")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def_property_readonly("path", &PluginLibrary::path)
      .def("identity", &Identity)
      .def("check_format", &CheckFormat, py::arg("first"), py::arg("second"))
      .def("lint", &LintOne, py::arg("path"), py::arg("max_per_rule") = -1,
           py::arg("cancel") = nullptr)
      .def("import_file", &ImportIntoColumns, py::arg("path"), py::arg("progress") = py::none(),
           py::arg("cancel") = nullptr, py::arg("columns") = unsigned{kEveryColumn},
           py::arg("limit") = kNoLimit);

  py::class_<PartsReader>(m, "PartsReader")
      .def(py::init<const PluginLibrary&, const py::str&, unsigned, std::int64_t, std::int64_t>(),
           py::arg("plugin"), py::arg("path"), py::arg("columns"), py::arg("block_records"),
           py::arg("limit") = kNoLimit, py::keep_alive<1, 2>())
      .def("next", &PartsReader::Next)
      .def("outcome", &PartsReader::Outcome)
      .def("close", &PartsReader::Close);

  m.def("take_names", &TakeNames, py::arg("parts"));

  m.attr("CODES") = py::str(std::string(kCodes, sizeof kCodes));
  m.attr("CHECK_INTERVAL") = ColumnarSink::kCheckInterval;
  m.attr("COLUMN_BITS") = py::dict(
      py::arg("line") = unsigned{kLineColumn}, py::arg("code") = unsigned{kCodeColumn},
      py::arg("name") = unsigned{kNameColumn}, py::arg("value") = unsigned{kValueColumn},
      py::arg("value_a") = unsigned{kValueAColumn}, py::arg("value_b") = unsigned{kValueBColumn},
      py::arg("kind") = unsigned{kKindColumn});
  m.attr("MODULE_DIR_FROM_PACKAGE") = PELLIM_MODULE_DIR_FROM_PACKAGE;
  m.attr("VERSION") = PELLIM_VERSION;
}
