#pragma once
// An import of a text the test holds, through the driver's line loop: what ImportFile does
// after the data file has been read and made text, with the base name given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "abi/import_sink.h"
#include "import/line_loop.h"
#include "import/text_pieces.h"

// The text is handed on in pieces of piece_size bytes (0 counts as 1), as the data file comes
// through the driver's buffer.
inline void ImportText(std::string_view text, const std::string& source_name, IImportSink* sink,
                       std::size_t piece_size = SIZE_MAX) {
  Import::TextInMemory pieces(text, piece_size == 0 ? 1 : piece_size);
  Import::ImportLines(text.size(), source_name.c_str(), pieces, *sink);
}
