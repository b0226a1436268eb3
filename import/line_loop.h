#pragma once
// The driver's line loop, from SetSize to Finish, over a text in pieces: what ImportFile runs
// over the data file (import/import_file.h), and what tests run over a text of their own. A
// template over the sink's class, so that a sink the caller knows the class of (the plug-in's
// own guard around the host's sink) is called without a virtual call of ours in between; with
// IImportSink it is the plain loop.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/line_loop_failures.h"
#include "import/record_reader.h"
#include "import/text_lines.h"
#include "import/text_pieces.h"
#include "text/number_reading.h"

namespace Import {

// Sink calls: SetSize (size, the text's bytes), SetSourceName, SetMode 0, then for each line
// CanContinue, SetPosition, BeginRecord, SetName "" and the record's own calls, then Finish.
// Throws std::length_error before any sink call when size is longer than a 32-bit count. Later
// failures (a short line: std::out_of_range "line N: ..."; whatever text.Next() or the sink
// throws) leave the calls made so far, and no Finish.
template <class Sink>
void ImportLines(std::uint64_t size, const char* source_name, TextPieces& text, Sink& sink) {
  CheckTextSize(size);
  // Taken once, before the sink hears of the import: a host that changes the runtime's locale
  // while an import runs changes how the next import reads its numbers.
  const Text::DecimalPoint point = Text::DecimalPoint::OfCurrentLocale();
  sink.SetSize(static_cast<std::int32_t>(size));
  sink.SetSourceName(source_name);
  sink.SetMode(0);

  // The position counts every byte consumed, line feeds included, so the last line's
  // position equals the size and the host's progress completes.
  TextLines lines(text);
  std::string_view line;
  std::size_t end = 0;
  std::size_t line_number = 0;
  while (lines.Next(line, end)) {
    ++line_number;
    if (!sink.CanContinue()) break;
    sink.SetPosition(static_cast<std::int32_t>(end));
    sink.BeginRecord();
    // Nothing of one line may reach the record begun for the next.
    sink.SetName("");
    try {
      ReadRecordInto(line, sink, point);
    } catch (const ShortLineError& error) {
      // Only the reader's own failure gets the line's number; what the sink throws passes as
      // it is.
      ThrowShortLine(line_number, error);
    }
  }
  sink.Finish();
}

}  // namespace Import
