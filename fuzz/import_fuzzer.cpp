// An import over arbitrary bytes: text-mode translation, the line loop and the record reader,
// in memory and from a data file read through buffers down to one byte, so that every piece's
// end falls everywhere: in a CR LF, before or after a line feed or an end mark, inside a field.
// Besides never crashing, the calls must keep the driver's promises to the host: positions
// grow to exactly the size, one per line, Finish once and last; and they must be, call for
// call, those of the plainest composition of the text operations.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/import_file.h"
#include "import/text_mode.h"
#include "recording_sink.h"
#include "reference_import.h"
#include "temp_folder.h"
#include "text_import.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

class CheckingSink : public IImportSink {
 public:
  std::int32_t size = -1;
  std::int32_t position = 0;
  std::size_t lines = 0;
  int finishes = 0;

  void PELLIM_CALL SetSize(std::int32_t s) override {
    Require(size == -1 && s >= 0);
    size = s;
  }
  void PELLIM_CALL SetPosition(std::int32_t p) override {
    Require(p > position && p <= size && finishes == 0);
    position = p;
    ++lines;
  }
  void PELLIM_CALL Finish() override { ++finishes; }
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char* name) override { Require(name != nullptr); }
  void PELLIM_CALL SetMode(std::int32_t mode) override { Require(mode == 0); }
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override {}
  void PELLIM_CALL SetName(const char* name) override { Require(name != nullptr); }
  void PELLIM_CALL SetValue(double) override {}
  void PELLIM_CALL SetValueA(double) override {}
  void PELLIM_CALL SetValueB(double) override {}
  void PELLIM_CALL SetKind(std::int32_t kind) override { Require(kind >= 1 && kind <= 3); }
};

// The sink calls of an import of text and the text of its out_of_range, if it threw one.
template <class Import>
std::vector<std::string> Calls(Import import, std::string_view text) {
  RecordingSink sink;
  try {
    import(text, "fuzz", &sink);
  } catch (const std::out_of_range& error) {
    sink.events.push_back(std::string("out_of_range: ") + error.what());
  }
  return sink.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Import::TranslateTextMode(text);
  Require(text.size() <= size);
  Require(text.find('\0') == std::string::npos && text.find('\x1A') == std::string::npos);
  // The untranslated bytes too: zero bytes and carriage returns inside lines.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> reference = Calls(ReferenceImport, bytes);
  Require(Calls([](std::string_view t, const std::string& name,
                   IImportSink* s) { ImportText(t, name, s); },
                bytes) == reference);

  // The same bytes as a data file, through buffers of a few bytes and of a size that the input
  // itself picks.
  static const TempFolder folder("pellim-import-fuzz-");
  const std::filesystem::path file = folder.Write("fuzz.M", bytes);
  Require(!file.empty());
  const std::vector<std::string> reference_of_text = Calls(ReferenceImport, text);
  const std::size_t picked = size == 0 ? 1 : 1 + data[0] % 64;
  for (const std::size_t buffer_size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, picked}) {
    Require(Calls(
                [&](std::string_view, const std::string&, IImportSink* s) {
                  Import::ImportFile(file.wstring(), s, Import::CallSinkDirectly{}, buffer_size);
                },
                bytes) == reference_of_text);
  }

  CheckingSink sink;
  try {
    ImportText(text, "fuzz", &sink);
  } catch (const std::out_of_range&) {
    // A line too short for its record ends the import without Finish.
    Require(sink.finishes == 0);
    return 0;
  }
  Require(sink.finishes == 1);
  Require(sink.size == static_cast<std::int32_t>(text.size()));
  Require(sink.position == sink.size);
  std::size_t line_feeds = 0;
  for (const char c : text) line_feeds += c == '\n';
  const bool open_last_line = !text.empty() && text.back() != '\n';
  Require(sink.lines == line_feeds + (open_last_line ? 1 : 0));
  return 0;
}
