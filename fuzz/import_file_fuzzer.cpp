// The whole import through the loaded module, as a host makes it: the input's bytes become a
// data file, Import reads it, and a checking sink whose CanContinue answers also come from the
// input holds the driver to its promises: the announcement first, positions that grow to the
// text's size one line at a time, exactly the lines asked for, Finish once and last, and a
// short line as the only failure, without Finish.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "abi/call_plugin.h"
#include "host/plugin_module.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The text the import must see: the bytes up to a zero byte or Ctrl-Z, CR LF as LF.
std::string ExpectedText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find_first_of(std::string_view("\0\x1A", 2)));
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

class CheckingSink : public IImportSink {
 public:
  // CanContinue answers false at its stop_at-th call (from 1); 0 never stops.
  explicit CheckingSink(int stop_at) : stop_at_(stop_at) {}

  std::int32_t size = -1;
  std::int32_t position = 0;
  int lines = 0;
  int can_continue_calls = 0;
  int finishes = 0;
  bool stopped = false;

  void PELLIM_CALL SetSize(std::int32_t s) override {
    Require(calls_++ == 0 && s >= 0);
    size = s;
  }
  void PELLIM_CALL SetSourceName(const char* name) override {
    Require(calls_++ == 1 && std::string_view(name) == "fuzz-data");
  }
  void PELLIM_CALL SetMode(std::int32_t mode) override { Require(calls_++ == 2 && mode == 0); }
  bool PELLIM_CALL CanContinue() override {
    InLines();
    Require(can_continue_calls == lines);
    stopped = ++can_continue_calls == stop_at_;
    return !stopped;
  }
  void PELLIM_CALL SetPosition(std::int32_t p) override {
    InLines();
    Require(can_continue_calls == lines + 1 && p > position && p <= size);
    position = p;
    ++lines;
  }
  void PELLIM_CALL Finish() override {
    Require(calls_ >= 3 && finishes == 0);
    ++finishes;
  }
  void PELLIM_CALL BeginRecord() override { InRecord(); }
  void PELLIM_CALL EndRecord() override { InRecord(); }
  void PELLIM_CALL SetName(const char* name) override {
    InRecord();
    Require(name != nullptr);
  }
  void PELLIM_CALL SetValue(double) override { InRecord(); }
  void PELLIM_CALL SetValueA(double) override { InRecord(); }
  void PELLIM_CALL SetValueB(double) override { InRecord(); }
  void PELLIM_CALL SetKind(std::int32_t kind) override {
    InRecord();
    Require(kind >= 1 && kind <= 3);
  }

 private:
  // Nothing comes after Finish or after a CanContinue that answered false.
  void InLines() {
    Require(calls_ >= 3 && finishes == 0 && !stopped);
    ++calls_;
  }
  void InRecord() {
    InLines();
    Require(lines > 0 && can_continue_calls == lines);
  }

  int stop_at_;
  int calls_ = 0;
};

// The data file of this process, removed when it ends.
struct DataFile {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("pellim-fuzz-" + std::to_string(std::random_device{}())) /
                               "fuzz-data.M";
  DataFile() { std::filesystem::create_directories(path.parent_path()); }
  ~DataFile() {
    std::error_code ignored;
    std::filesystem::remove_all(path.parent_path(), ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Host::PluginModule module{Host::ModuleBesideProgram()};
  static Plugin::IOblenBasedMIP* const plugin = module.NewObject();
  static const DataFile file;

  // The first byte is the CanContinue call that answers false (0: none); the rest is the file.
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(out.flush()));
  }
  const std::string text = ExpectedText(bytes);
  int line_count = 0;
  for (std::size_t at = 0; at < text.size(); ++line_count) {
    const std::size_t line_feed = text.find('\n', at);
    at = line_feed == std::string::npos ? text.size() : line_feed + 1;
  }

  CheckingSink sink(data[0]);
  const std::wstring path = file.path.wstring();
  try {
    Plugin::CallPlugin([&] { plugin->Import(path.c_str(), &sink); });
  } catch (const std::exception& error) {
    // Only a line too short for its record may fail, at the line just read, without Finish.
    const std::string expected_start = "line " + std::to_string(sink.lines) + ": ";
    Require(std::string_view(error.what()).substr(0, expected_start.size()) == expected_start);
    Require(sink.finishes == 0 && !sink.stopped && sink.lines > 0);
    return 0;
  }
  Require(sink.finishes == 1);
  Require(sink.size == static_cast<std::int32_t>(text.size()));
  if (sink.stopped) {
    Require(sink.lines == data[0] - 1 && sink.lines < line_count);
  } else {
    Require(sink.lines == line_count && sink.position == sink.size);
  }
  return 0;
}
