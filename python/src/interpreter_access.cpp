/*
 * Copies a Python path into a std::wstring by its explicit length, and compares the calling
 * thread's identifier with the main thread's; a failed Python call surfaces as a pybind11
 * exception.
 */
#include "python/src/interpreter_access.h"

namespace py = pybind11;

namespace pellim_python {

std::wstring WidePath(const py::str& path_text) {
  Py_ssize_t length = 0;
  wchar_t* wide = PyUnicode_AsWideCharString(path_text.ptr(), &length);
  if (wide == nullptr) throw py::error_already_set();
  std::wstring path(wide, static_cast<std::size_t>(length));
  PyMem_Free(wide);
  return path;
}

bool OnMainThread() {
  const auto main_thread =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  return main_thread == PyThread_get_thread_ident();
}

}  // namespace pellim_python
