// _pellim, the compiled half of the Python package: the plug-in module loaded as a host loads
// it, and the import into columns, run without Python's lock. The package's Python half makes
// the arrays into frames and the failures into Python's exceptions.

#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "abi/call_plugin.h"
#include "codepage/cp1251.h"
#include "host/import_failure.h"
#include "host/lint/lint.h"
#include "python/src/block_stream.h"
#include "python/src/columnar_sink.h"
#include "python/src/plugin_library.h"

namespace py = pybind11;

namespace pellim_python {

namespace {

// Set from any thread to stop the imports that share it at their next line.
struct Cancellation {
  std::atomic<bool> flag{false};
};

// The column's block becomes the array's memory, freed with the array.
template <typename T>
py::array ToArray(Column<T>& column) {
  const std::size_t size = column.size();
  T* const block = column.Release();
  py::capsule owner(block, [](void* p) { std::free(p); });
  return py::array_t<T>({size}, {sizeof(T)}, block, owner);
}

// Each byte's character; 0 for 0x98, which has none (a name holds no zero byte).
const std::array<char16_t, 256> kCharacters = [] {
  std::array<char16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table[byte] =
        static_cast<char16_t>(Cp1251::ToCodePoint(static_cast<unsigned char>(byte)).value_or(0));
  }
  return table;
}();

// A name decoded from code page 1251 into a new string of the narrowest kind that holds it;
// null for one holding the byte without a character. The interpreter's lock is held for every
// string made, so this is kept short: one pass to find the widest character, one to copy.
PyObject* DecodeName(std::string_view name) {
  char16_t widest = 0;
  for (char c : name) {
    const char16_t character = kCharacters[static_cast<unsigned char>(c)];
    if (character == 0) return nullptr;
    widest = std::max(widest, character);
  }
  const auto length = static_cast<Py_ssize_t>(name.size());
  PyObject* decoded = PyUnicode_New(length, widest);
  if (decoded == nullptr) throw py::error_already_set();
  if (widest < 0x80) {
    std::memcpy(PyUnicode_1BYTE_DATA(decoded), name.data(), name.size());
  } else if (widest < 0x100) {
    Py_UCS1* out = PyUnicode_1BYTE_DATA(decoded);
    for (char c : name) *out++ = static_cast<Py_UCS1>(kCharacters[static_cast<unsigned char>(c)]);
  } else {
    Py_UCS2* out = PyUnicode_2BYTE_DATA(decoded);
    for (char c : name) *out++ = static_cast<Py_UCS2>(kCharacters[static_cast<unsigned char>(c)]);
  }
  return decoded;
}

// Appends the names [from, to) decoded; None for one that cannot be, which no record refers to
// (the sink stops before such a record).
void DecodeNames(const NameTable& names, std::size_t from, std::size_t to, py::list& decoded) {
  for (std::size_t id = from; id < to; ++id) {
    PyObject* name = DecodeName(names[id]);
    if (name == nullptr) {
      name = Py_None;
      Py_INCREF(name);
    }
    const int appended = PyList_Append(decoded.ptr(), name);
    Py_DECREF(name);
    if (appended != 0) throw py::error_already_set();
  }
}

// The chosen columns of plain values into the result, each its block as an array.
void StoreColumns(Columns& columns, unsigned chosen, py::dict& result) {
  if (chosen & kLineColumn) result["line"] = ToArray(columns.line);
  if (chosen & kCodeColumn) result["code"] = ToArray(columns.code);
  if (chosen & kValueColumn) result["value"] = ToArray(columns.value);
  if (chosen & kValueAColumn) result["value_a"] = ToArray(columns.value_a);
  if (chosen & kValueBColumn) result["value_b"] = ToArray(columns.value_b);
  if (chosen & kKindColumn) result["kind"] = ToArray(columns.kind);
}

// What ended an import early, as the Python half sorts it: (kind, details...).
py::object DescribeFailure(const std::exception_ptr& failure, const ColumnarSink& sink) {
  using Host::ImportFailureClass;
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
    case ImportFailureClass::kOther:
      break;
  }
  return py::make_tuple("plugin", f.text, line);
}

// The path as the interpreter's own wide text: a character the file system gave as an
// undecodable byte stays the lone surrogate it became, which the plug-in refuses.
std::wstring WidePath(const py::str& path_text) {
  Py_ssize_t length = 0;
  wchar_t* wide = PyUnicode_AsWideCharString(path_text.ptr(), &length);
  if (wide == nullptr) throw py::error_already_set();
  std::wstring path(wide, static_cast<std::size_t>(length));
  PyMem_Free(wide);
  return path;
}

// No limit on the records: the import reads to the end of the file.
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// One import into columns. progress, if not None, is called with the position reached every
// few thousand lines, under the lock taken for the signal check at the same moment. Only the
// chosen columns (ColumnBit) are stored, and the import stops after record_limit records.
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
  // Only the interpreter's main thread runs signal handlers: an import on another thread (a
  // read_many worker) takes the lock only to report progress, if anyone asked for it.
  const bool main_thread =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>() ==
      PyThread_get_thread_ident();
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

// The name column of one or more imports: for each part (its distinct names, its records'
// numbers into them) a reference to the distinct name of every record, in order. One reference
// a record, no new string.
py::array TakeNames(const py::list& parts) {
  std::vector<std::pair<py::list, py::array_t<std::int32_t, py::array::c_style>>> taken;
  std::size_t total = 0;
  for (const py::handle part : parts) {
    const auto pair = part.cast<py::tuple>();
    taken.emplace_back(pair[0].cast<py::list>(),
                       pair[1].cast<py::array_t<std::int32_t, py::array::c_style>>());
    total += static_cast<std::size_t>(taken.back().second.size());
  }
  // numpy fills a new array of objects with null references, which are overwritten here.
  py::array column(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(total)});
  auto** out = static_cast<PyObject**>(column.mutable_data());
  std::vector<Py_ssize_t> references;
  for (const auto& [distinct, ids] : taken) {
    const std::int32_t* id = ids.data();
    const auto count = static_cast<std::int32_t>(distinct.size());
    PyObject** const strings = &PyList_GET_ITEM(distinct.ptr(), 0);
    // The strings lie among millions, at random for the records: their references are counted
    // here, close together, and added to each string once, in the order they were made, which
    // is the order of their memory.
    references.assign(distinct.size(), 0);
    for (py::ssize_t i = 0; i < ids.size(); ++i, ++out) {
      if (id[i] < 0 || id[i] >= count) {
        // What this part wrote holds no reference yet: the array must not give them back.
        std::fill(out - i, out, nullptr);
        throw py::index_error("a name number out of range");
      }
      *out = strings[id[i]];
      ++references[static_cast<std::size_t>(id[i])];
    }
    for (std::size_t k = 0; k < references.size(); ++k) {
      for (Py_ssize_t n = references[k]; n > 0; --n) Py_INCREF(strings[k]);
    }
  }
  return column;
}

// The name column of a block read in parts: each of the block's distinct names made a string
// once, and every record given a reference to its own.
py::array BlockNames(const NameTable& names, const Column<std::int32_t>& ids) {
  const std::size_t count = ids.size();
  py::list decoded;
  DecodeNames(names, 0, names.size(), decoded);
  // numpy fills a new array of objects with null references, which are overwritten here.
  py::array column(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(count)});
  auto** out = static_cast<PyObject**>(column.mutable_data());
  PyObject** const strings = count > 0 ? &PyList_GET_ITEM(decoded.ptr(), 0) : nullptr;
  const std::int32_t* id = ids.data();
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = Py_NewRef(strings[id[i]]);
  }
  return column;
}

// An import read in parts, as the Python half iterates it: blocks of columns, then how it
// ended.
class PartsReader {
 public:
  PartsReader(const PluginLibrary& library, const py::str& path, unsigned chosen,
              std::int64_t block_records, std::int64_t record_limit)
      : chosen_(chosen) {
    if (block_records < 1) throw py::value_error("a block holds at least one record");
    stream_ = std::make_unique<BlockStream>(library.plugin(), WidePath(path), chosen, block_records,
                                            record_limit);
  }
  ~PartsReader() {
    if (stream_) {
      py::gil_scoped_release unlocked;
      stream_.reset();
    }
  }
  PartsReader(const PartsReader&) = delete;
  PartsReader& operator=(const PartsReader&) = delete;

  // The next block's columns, or None once the import has ended. Waiting for the import, it
  // lets Python's lock go, and looks for Ctrl-C between short waits.
  py::object Next() {
    if (!stream_) throw py::value_error("the reader is closed");
    std::unique_ptr<BlockStream::Block> block;
    for (;;) {
      BlockStream::Next next;
      {
        py::gil_scoped_release unlocked;
        next = stream_->Take(std::chrono::milliseconds(50), block);
      }
      if (next == BlockStream::Next::kBlock) break;
      if (next == BlockStream::Next::kEnd) return py::none();
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
    py::dict result;
    StoreColumns(block->columns, chosen_, result);
    if (chosen_ & kNameColumn) result["name_column"] = BlockNames(block->names, block->name_ids);
    result["records"] = block->records;
    result["position"] = block->position;
    return result;
  }

  // After Next gave None: (kind, details...) of what ended the import early, or None.
  py::dict Outcome() {
    if (!stream_) throw py::value_error("the reader is closed");
    const ColumnarSink& sink = stream_->sink();
    py::object error = py::none();
    if (stream_->failure()) {
      error = DescribeFailure(stream_->failure(), sink);
    } else if (sink.undecodable_line()) {
      error = py::make_tuple("name", *sink.undecodable_line());
    } else if (!sink.size()) {
      error = py::make_tuple("not_opened");
    }
    py::dict result;
    result["error"] = error;
    result["records"] = sink.records();
    result["lines"] = sink.lines();
    result["size"] = sink.size() ? py::object(py::int_(*sink.size())) : py::object(py::none());
    return result;
  }

  // Ends the import at its next line and lets its thread go; the blocks not taken are dropped.
  void Close() {
    py::gil_scoped_release unlocked;
    stream_.reset();
  }

 private:
  unsigned chosen_;
  std::unique_ptr<BlockStream> stream_;
};

// The findings of one lint, collected as the engine hands them on (on its rules' thread, one at
// a time) and made Python objects after it returns.
class CollectedFindings final : public pellim_lint::FindingReceiver {
 public:
  void Take(const pellim_lint::Finding& finding) override {
    lines.push_back(finding.line);
    columns.push_back(finding.column);
    rules.emplace_back(finding.rule);
    severities.emplace_back(pellim_lint::SeverityName(finding.severity));
    messages.push_back(finding.message);
    texts.push_back(finding.text);
  }
  std::vector<std::int64_t> lines, columns;
  std::vector<std::string> rules, severities, messages, texts;
};

// The lint's progress on the calling thread: every few milliseconds it takes the interpreter's
// lock to look for Ctrl-C (on the main thread only, where signals are handled).
class SignalWatch final : public pellim_lint::LintProgress {
 public:
  SignalWatch(bool main_thread, std::atomic<bool>& interrupted)
      : main_thread_(main_thread), interrupted_(interrupted) {}
  void Start(std::int64_t) override {}
  void Advance(std::int64_t) override {
    if (!main_thread_ || pending_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(50)) return;
    last_ = now;
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      pending_.emplace();
      interrupted_.store(true);
    }
  }
  std::optional<py::error_already_set>& pending() { return pending_; }

 private:
  bool main_thread_;
  std::atomic<bool>& interrupted_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::optional<py::error_already_set> pending_;
};

// Lints one file: its findings as lists, and why it could not be linted whole, if so. path is
// the file as the interpreter's text; the engine reads it natively and the plug-in by its wide
// form.
py::dict LintOne(const PluginLibrary& library, const py::str& path_text, std::int64_t max_per_rule,
                 Cancellation* cancel) {
  const std::wstring wide = WidePath(path_text);
  const py::bytes native =
      py::reinterpret_steal<py::bytes>(PyUnicode_EncodeFSDefault(path_text.ptr()));
  if (!native) throw py::error_already_set();
  const std::filesystem::path path{std::string(native)};
  const bool main_thread =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>() ==
      PyThread_get_thread_ident();
  // Another thread's failure (read through cancel) or Ctrl-C here stops the lint; Ctrl-C sets
  // the shared flag, so that the other lints stop too.
  std::atomic<bool> own_flag{false};
  std::atomic<bool>& stop = cancel != nullptr ? cancel->flag : own_flag;
  SignalWatch watch(main_thread, stop);
  CollectedFindings findings;
  pellim_lint::LintOptions options;
  options.max_per_rule = max_per_rule;
  options.interrupted = &stop;
  options.progress = &watch;
  pellim_lint::LintOutcome outcome;
  {
    py::gil_scoped_release unlocked;
    outcome = pellim_lint::LintFile(library.plugin(), path, wide, findings, options);
  }
  if (watch.pending()) throw std::move(*watch.pending());
  // A Ctrl-C after the import's last line, while the rules caught up, is this call's too.
  if (main_thread && PyErr_CheckSignals() != 0) throw py::error_already_set();
  py::dict result;
  result["line"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(findings.lines.size()),
                                             findings.lines.data());
  result["column"] = py::array_t<std::int64_t>(static_cast<py::ssize_t>(findings.columns.size()),
                                               findings.columns.data());
  result["rule"] = findings.rules;
  result["severity"] = findings.severities;
  result["message"] = findings.messages;
  result["text"] = findings.texts;
  result["problem"] = outcome.problem;
  result["unreadable"] = outcome.unreadable;
  result["interrupted"] = outcome.interrupted;
  return result;
}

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
  const std::string a = first, b = second;
  return Plugin::CallPlugin([&] { return library.plugin().CheckFormat(a.c_str(), b.c_str()); });
}

}  // namespace

}  // namespace pellim_python

PYBIND11_MODULE(_pellim, m) {
  using namespace pellim_python;
  m.doc() = "The plug-in loaded as a host loads it, and its import into numpy columns.";
  py::register_exception<ModuleError>(m, "ModuleError", PyExc_OSError);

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

  py::class_<Cancellation>(m, "Cancellation")
      .def(py::init<>())
      .def("cancel", [](Cancellation& c) { c.flag.store(true); })
      .def_property_readonly("cancelled", [](const Cancellation& c) { return c.flag.load(); });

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
