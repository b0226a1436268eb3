#include "import/import_file.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "import/base_name.h"
#include "import/line_feeds.h"
#include "import/record_reader.h"
#include "import/text_file.h"
#include "import/text_mode.h"
#include "text/text_operations.h"

void ImportFile(const std::wstring& path, IImportSink* sink) {
  const std::string base_name = BaseName(WStringToString(path));
  // Held until the import has ended, Finish included: on Windows that keeps the file from
  // being deleted or renamed while its records still reach the host.
  TextFile file(path);
  FileBytes bytes = file.ReadAll();
  const std::size_t size = TranslateTextMode(bytes.data(), bytes.size());
  ImportText(std::string_view(bytes.data(), size), base_name, sink);
}

void ImportText(std::string_view text, const std::string& source_name, IImportSink* sink) {
  // Size and positions reach the sink as 32-bit counts.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("the data file's text is longer than the host can count");
  }
  sink->SetSize(static_cast<std::int32_t>(text.size()));
  sink->SetSourceName(source_name.c_str());
  sink->SetMode(0);

  // The position counts every byte consumed, line feeds included, so the last line's
  // position equals the size and the host's progress completes.
  LineFeeds line_feeds(text);
  std::size_t position = 0;
  std::size_t line_number = 0;
  while (position < text.size()) {
    ++line_number;
    const std::size_t line_feed = line_feeds.Next();
    const std::string_view line = text.substr(position, line_feed - position);
    // The last line may end without a line feed.
    position = line_feed == text.size() ? line_feed : line_feed + 1;

    if (!sink->CanContinue()) break;
    sink->SetPosition(static_cast<std::int32_t>(position));
    sink->BeginRecord();
    // Nothing of one line may reach the record begun for the next.
    sink->SetName("");
    try {
      ReadRecord(line, sink);
    } catch (const ShortLineError& error) {
      // Only the reader's own failure gets the line's number; what the sink throws passes as
      // it is.
      throw std::out_of_range("line " + std::to_string(line_number) + ": " + error.what());
    }
  }
  sink->Finish();
}
