#include "python/src/name_column.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "codepage/cp1251.h"

namespace py = pybind11;

namespace pellim_python {

namespace {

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

}  // namespace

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

}  // namespace pellim_python
