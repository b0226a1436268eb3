// A host written from the release alone: the installed headers (<pellim/...>) and
// share/doc/pellim/host-authors.md, nothing else of the plug-in's source. It is built as the
// platform's own compiler builds a host: that compiler's predefined macros only, its C++ ABI
// (stdcall tables, thiscall members, SEH exceptions), in C++14, against stand-ins for the SDK's
// windows.h and oleauto.h and the runtime's <stdexcept> and stdio.h.
//
//   documented_host PLUGIN_FOLDER SAMPLE SHORT_LINE_FILE MISSING_FILE
//
// It loads Pellim.dll from the plug-in folder, imports the sample, catches a line too short for
// its record and a missing file by their types, releases the object and frees the module. It
// prints one line for each check and exits with the number that failed.

#include <pellim/interfaces.h>
#include <stdio.h>
#include <windows.h>

#include <stdexcept>

namespace {

int g_failed = 0;

void Check(bool passed, const char* what) {
  printf("%s: %s\n", passed ? "ok" : "FAILED", what);
  if (!passed) ++g_failed;
}

bool BeginsWith(const char* text, const char* start) {
  if (text == nullptr) return false;
  for (; *start != '\0'; ++start, ++text) {
    if (*text != *start) return false;
  }
  return true;
}

bool Equal(const char* a, const char* b) {
  for (; *a != '\0' && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// The host's paths are wide; its arguments arrive as narrow ASCII.
struct WidePath {
  wchar_t text[1024];
  explicit WidePath(const char* narrow, const char* file = "") {
    int length = 0;
    for (; *narrow != '\0' && length < 1023; ++narrow)
      text[length++] = static_cast<wchar_t>(*narrow);
    for (; *file != '\0' && length < 1023; ++file) text[length++] = static_cast<wchar_t>(*file);
    text[length] = L'\0';
  }
};

// The sink: counts what an import delivers, as the notes list the calls.
class CountingSink : public IImportSink {
 public:
  int size = -1;
  int records_ended = 0;
  int finishes = 0;
  bool river_seen = false;
  double river_a = 0;
  double river_b = 0;
  int river_kind = 0;
  bool in_river = false;

  void PELLIM_CALL SetSize(std::int32_t value) override { size = value; }
  void PELLIM_CALL SetPosition(std::int32_t) override {}
  void PELLIM_CALL Finish() override { ++finishes; }
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char*) override {}
  void PELLIM_CALL SetMode(std::int32_t) override {}
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override {
    ++records_ended;
    in_river = false;
  }
  void PELLIM_CALL SetName(const char* name) override {
    in_river = Equal(name, "RIVER");
    if (in_river) river_seen = true;
  }
  void PELLIM_CALL SetValue(double) override {}
  void PELLIM_CALL SetValueA(double value) override {
    if (in_river) river_a = value;
  }
  void PELLIM_CALL SetValueB(double value) override {
    if (in_river) river_b = value;
  }
  void PELLIM_CALL SetKind(std::int32_t kind) override {
    if (in_river) river_kind = kind;
  }
};

void ImportTheSample(Plugin::IOblenBasedMIP* plugin, const char* sample) {
  CountingSink sink;
  try {
    plugin->Import(WidePath(sample).text, &sink);
    Check(true, "the sample imports");
  } catch (const std::exception& e) {
    printf("  %s\n", e.what());
    Check(false, "the sample imports");
    return;
  }
  Check(sink.size == 325, "SetSize gives the text's length");
  Check(sink.records_ended == 7, "seven records end");
  Check(sink.finishes == 1, "Finish comes once");
  Check(sink.river_seen && sink.river_a == 1234.56 && sink.river_b == 0.5 && sink.river_kind == 1,
        "the G record RIVER carries 1234.56, 0.5 and kind 1");
}

void CatchTheShortLine(Plugin::IOblenBasedMIP* plugin, const char* file) {
  CountingSink sink;
  try {
    plugin->Import(WidePath(file).text, &sink);
    Check(false, "a line too short for its record throws");
  } catch (const std::out_of_range& e) {
    Check(BeginsWith(e.what(), "line ") && sink.finishes == 0,
          "a line too short for its record is a std::out_of_range naming its line, no Finish");
  } catch (...) {
    Check(false, "a line too short for its record is a std::out_of_range");
  }
}

void CatchTheMissingFile(Plugin::IOblenBasedMIP* plugin, const char* file) {
  CountingSink sink;
  try {
    plugin->Import(WidePath(file).text, &sink);
    Check(false, "a missing file throws");
  } catch (const std::runtime_error& e) {
    Check(BeginsWith(e.what(), "cannot open the data file") && sink.size == -1,
          "a missing file is a std::runtime_error, before any sink call");
  } catch (...) {
    Check(false, "a missing file is a std::runtime_error");
  }
}

}  // namespace

// The test runtime's entry calls this with the program's arguments, as main.
int RunHostTests(int argc, char** argv) {
  if (argc != 5) {
    printf("usage: documented_host PLUGIN_FOLDER SAMPLE SHORT_LINE_FILE MISSING_FILE\n");
    return 100;
  }
  const HMODULE module = LoadLibraryW(WidePath(argv[1], "\\Pellim.dll").text);
  Check(module != nullptr, "Pellim.dll loads from the plug-in folder");
  if (module == nullptr) return g_failed;
  // Through the pointer type of C++ linkage, so that the try below is kept.
  const auto create = reinterpret_cast<Plugin::CreatePluginOblenFunction>(
      GetProcAddress(module, "CreatePluginOblen"));
  Check(create != nullptr, "Pellim.dll exports CreatePluginOblen");
  if (create == nullptr) return g_failed;

  Plugin::IOblenBasedMIP* plugin = nullptr;
  try {
    plugin = create();
  } catch (const std::exception& e) {
    printf("  %s\n", e.what());
  }
  Check(plugin != nullptr, "CreatePluginOblen makes an object");
  if (plugin == nullptr) return g_failed;

  ImportTheSample(plugin, argv[2]);
  CatchTheShortLine(plugin, argv[3]);
  CatchTheMissingFile(plugin, argv[4]);

  Check(plugin->AddRef() == 2, "AddRef answers the new count");
  Check(!plugin->Release(), "a Release that leaves a reference destroys nothing");
  Check(plugin->Release(), "the last Release destroys the object");
  Check(FreeLibrary(module) != 0, "Pellim.dll is freed");
  return g_failed;
}
