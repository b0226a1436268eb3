#pragma once
// An import read in parts, as the Python half iterates it: blocks of columns, then how it
// ended. The import runs on a thread of its own (BlockStream); the reader waits for its blocks
// without Python's lock.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "python/src/block_stream.h"
#include "python/src/plugin_library.h"

namespace pellim_python {

class PartsReader {
 public:
  PartsReader(const PluginLibrary& library, const pybind11::str& path, unsigned chosen,
              std::int64_t block_records, std::int64_t record_limit);
  ~PartsReader();
  PartsReader(const PartsReader&) = delete;
  PartsReader& operator=(const PartsReader&) = delete;

  // The next block's columns, or None once the import has ended. Waiting for the import, it
  // lets Python's lock go, and looks for Ctrl-C between short waits.
  pybind11::object Next();

  // After Next gave None: (kind, details...) of what ended the import early, or None.
  pybind11::dict Outcome();

  // Ends the import at its next line and lets its thread go; the blocks not taken are dropped.
  void Close();

 private:
  unsigned chosen_;
  std::unique_ptr<BlockStream> stream_;
};

}  // namespace pellim_python
