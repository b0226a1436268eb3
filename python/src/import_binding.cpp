#include "python/src/import_binding.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "abi/call_plugin.h"
#include "python/src/column_arrays.h"
#include "python/src/columnar_sink.h"
#include "python/src/failure_description.h"
#include "python/src/interpreter_access.h"
#include "python/src/name_column.h"
#include "python/src/name_worker.h"

namespace py = pybind11;

namespace pellim_python {

py::dict ImportIntoColumns(const PluginLibrary& library, const py::str& path_text,
                           py::object progress, Cancellation* cancel, unsigned chosen,
                           std::int64_t record_limit) {
  const std::wstring path = WidePath(path_text);

  Columns columns;
  // The distinct names become strings as the names' worker finds them, under the lock it takes
  // for them, while the import reads on.
  py::list decoded;
  NameWorker names([&](const NameTable& table, std::size_t from, std::size_t to) {
    py::gil_scoped_acquire gil;
    DecodeNames(table, from, to, decoded);
  });
  std::optional<py::error_already_set> pending;
  const bool has_progress = !progress.is_none();
  int checks_put_off = 0;
  auto check = [&](std::int64_t position) {
    // While the names' worker holds the interpreter's lock, waiting for it would stall the
    // import: the check waits for the next interval, but not for more than a few.
    constexpr int kMostPutOff = 7;
    if (names.announcing() && checks_put_off < kMostPutOff) {
      ++checks_put_off;
      return true;
    }
    checks_put_off = 0;
    py::gil_scoped_acquire gil;
    try {
      // Ctrl-C: the interpreter's handler raises KeyboardInterrupt here, on its main thread.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (has_progress) progress(position);
    } catch (py::error_already_set& error) {
      pending.emplace(std::move(error));
      return false;
    }
    return true;
  };
  // An import on another thread than the main one (a read_many worker) takes the lock only to
  // report progress, if anyone asked for it.
  const bool main_thread = OnMainThread();
  ColumnarSink sink(
      columns, &names, cancel != nullptr ? &cancel->flag : nullptr,
      main_thread || has_progress ? ColumnarSink::Check(check) : ColumnarSink::Check());
  sink.ChooseColumns(chosen);
  sink.LimitRecords(record_limit);
  std::exception_ptr failure, names_failure;
  {
    py::gil_scoped_release unlocked;
    try {
      Plugin::CallPlugin([&] { library.plugin().Import(path.c_str(), &sink); });
    } catch (...) {
      failure = std::current_exception();
    }
    // The worker needs the interpreter's lock for the last names, so it finishes here.
    try {
      names.Finish();
    } catch (...) {
      names_failure = std::current_exception();
    }
  }
  if (pending) throw std::move(*pending);
  if (names_failure) std::rethrow_exception(names_failure);

  py::object error = py::none();
  if (failure) {
    error = DescribeFailure(failure, sink);
  } else if (sink.undecodable_line()) {
    error = py::make_tuple("name", *sink.undecodable_line());
  } else if (sink.cancelled()) {
    error = py::make_tuple("cancelled");
  } else if (!sink.size()) {
    error = py::make_tuple("not_opened");
  }

  py::dict result;
  StoreColumns(columns, chosen, result);
  if (chosen & kNameColumn) {
    result["name"] = ToArray(names.ids());
    result["names"] = decoded;
  }
  result["records"] = sink.records();
  result["lines"] = sink.lines();
  result["size"] = sink.size() ? py::object(py::int_(*sink.size())) : py::object(py::none());
  result["position"] = sink.position();
  result["finished"] = sink.finished();
  result["error"] = error;
  return result;
}

}  // namespace pellim_python
