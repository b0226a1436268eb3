/*
 * Hands an import to Python block by block. The constructor starts a BlockStream, Next turns each
 * block taken from it into a dict of the chosen columns, and Outcome reads the stream's failure
 * and sink for the closing summary. Close drops the stream, after which Next and Outcome raise
 * ValueError.
 */
#include "python/src/block_binding.h"

#include <chrono>

#include "python/src/column_arrays.h"
#include "python/src/columnar_sink.h"
#include "python/src/failure_description.h"
#include "python/src/interpreter_access.h"
#include "python/src/name_column.h"

namespace py = pybind11;

namespace pellim_python {

PartsReader::PartsReader(const PluginLibrary& library, const py::str& path, unsigned chosen,
                         std::int64_t block_records, std::int64_t record_limit)
    : chosen_(chosen) {
  if (block_records < 1) throw py::value_error("a block holds at least one record");
  stream_ = std::make_unique<BlockStream>(library.plugin(), WidePath(path), chosen, block_records,
                                          record_limit);
}

PartsReader::~PartsReader() {
  // Null after Close, or when the reader was closed already; then the lock is not given up for
  // nothing.
  if (stream_) {
    py::gil_scoped_release unlocked;
    stream_.reset();
  }
}

py::object PartsReader::Next() {
  if (!stream_) throw py::value_error("the reader is closed");
  std::unique_ptr<BlockStream::Block> block;
  for (;;) {
    BlockStream::Next next;
    {
      // The lock is back at the end of this scope, before the signal check and the building of
      // Python objects, which both need it.
      py::gil_scoped_release unlocked;
      next = stream_->Take(std::chrono::milliseconds(50), block);
    }
    if (next == BlockStream::Next::kBlock) break;
    if (next == BlockStream::Next::kEnd) return py::none();
    // Neither block nor end came within 50 ms. A raising signal handler leaves the stream open, so
    // Next can be called again.
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  py::dict result;
  StoreColumns(block->columns, chosen_, result);
  if (chosen_ & kNameColumn) result["name_column"] = BlockNames(block->names, block->name_ids);
  result["records"] = block->records;
  result["position"] = block->position;
  return result;
}

py::dict PartsReader::Outcome() {
  if (!stream_) throw py::value_error("the reader is closed");
  const ColumnarSink& sink = stream_->sink();
  py::object error = py::none();
  // The first match wins: a failure hides an undecodable name, and a missing size counts only
  // without either.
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

void PartsReader::Close() {
  py::gil_scoped_release unlocked;
  stream_.reset();
}

}  // namespace pellim_python
