#pragma once
// The import driver: reads the data file at path and feeds every line and record into sink.

#include <cstddef>
#include <string>
#include <utility>

#include "abi/import_sink.h"
#include "import/import_source.h"
#include "import/line_loop.h"

namespace Import {

// The bytes of the data file read at a time: large enough that a read costs little per byte,
// small enough to stay in the processor's cache between the read and the line loop.
inline constexpr std::size_t kImportBufferSize = std::size_t{1} << 18;

// The way the driver reaches the sink when nothing stands between them: the line loop calls
// the host's sink itself. A sink scope is called as scope(sink, body), and calls body with the
// sink (a reference to an object with IImportSink's operations) that the line loop is to call.
struct CallSinkDirectly {
  template <class Body>
  void operator()(IImportSink* sink, Body&& body) const {
    std::forward<Body>(body)(*sink);
  }
};

// Sink calls: SetSize, SetSourceName (the file's base name), SetMode 0, then for each line
// CanContinue, SetPosition, BeginRecord, SetName "" and the record's own calls, then Finish
// (import/line_loop.h). Everything the import owns belongs to this frame (import/import_source.h
// says what fails before the sink hears anything); the sink's calls are made inside
// sink_scope, which the plug-in uses to guard them (plugin/boundary.h). The file is read
// through a buffer of buffer_size bytes.
template <class SinkScope = CallSinkDirectly>
void ImportFile(const std::wstring& path, IImportSink* sink, SinkScope sink_scope = {},
                std::size_t buffer_size = kImportBufferSize) {
  ImportSource source(path, buffer_size);
  sink_scope(sink, [&](auto& calls) {
    ImportLines(source.text_size(), source.source_name(), source.text(), calls);
  });
}

}  // namespace Import
