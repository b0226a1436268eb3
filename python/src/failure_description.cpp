/*
 * Turns the exception that ended an import into a Python tuple whose first item names the kind of
 * failure and whose other items depend on that kind. It builds Python objects, so the caller must
 * hold the interpreter's lock.
 */
#include "python/src/failure_description.h"

#include <cerrno>
#include <new>

#include "host/import_failure.h"

namespace py = pybind11;

namespace pellim_python {

py::object DescribeFailure(const std::exception_ptr& failure, const ColumnarSink& sink) {
  using Host::ImportFailureClass;
  // The sink counts a line when it lets the import go on to it, so this is the line being read
  // when the failure came.
  const auto line = sink.lines();
  const Host::ImportFailure f = Host::ClassifyImportFailure(failure);
  switch (f.kind) {
    case ImportFailureClass::kShortLine:
      return py::make_tuple("format", f.text, line);
    case ImportFailureClass::kCannotOpen:
    case ImportFailureClass::kReadError:
      // Where only the text crossed, the system's error number is not known.
      return py::make_tuple("os", f.error_number != 0 ? f.error_number : EIO, f.text);
    case ImportFailureClass::kPathOutsideCodePage:
      return py::make_tuple("path", f.text);
    case ImportFailureClass::kPathTooLong:
      return py::make_tuple("os", ENAMETOOLONG,
                            "the file name is too long for the plug-in (256 bytes or more)");
    case ImportFailureClass::kFileTooLarge:
      return py::make_tuple("os", EFBIG, f.text);
    case ImportFailureClass::kNoMemory:
      throw std::bad_alloc();  // MemoryError, whatever the caller asked to keep
    // Leaves the switch for the general "plugin" tuple below.
    case ImportFailureClass::kOther:
      break;
  }
  return py::make_tuple("plugin", f.text, line);
}

}  // namespace pellim_python
