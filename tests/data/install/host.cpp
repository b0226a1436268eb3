// A host author's first file: it sees only the installed headers (include/pellim/ and the
// system's), as a host built outside this tree does. It implements the sink and calls every
// kind of operation, so a header that needs one from the source tree fails to compile. It is
// compiled only, never linked or run: the installed pellim is what runs the installed module.

#include <pellim/call_plugin.h>
#include <pellim/calling_convention.h>
#include <pellim/import_sink.h>
#include <pellim/interfaces.h>

#include <cstdint>

namespace {

class CountingSink : public IImportSink {
 public:
  void PELLIM_CALL SetSize(std::int32_t) override {}
  void PELLIM_CALL SetPosition(std::int32_t) override {}
  void PELLIM_CALL Finish() override {}
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char*) override {}
  void PELLIM_CALL SetMode(std::int32_t) override {}
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override { ++records; }
  void PELLIM_CALL SetName(const char*) override {}
  void PELLIM_CALL SetValue(double) override {}
  void PELLIM_CALL SetValueA(double) override {}
  void PELLIM_CALL SetValueB(double) override {}
  void PELLIM_CALL SetKind(std::int32_t) override {}

  int records = 0;
};

}  // namespace

// The factory's type, as a host takes it from the loaded module by name.
using Factory = decltype(&CreatePluginOblen);

int ImportWith(Factory factory, const wchar_t* path) {
  Plugin::IOblenBasedMIP* plugin = factory();
  GUID id{};
  plugin->GetId(&id);
  [[maybe_unused]] BSTR name = plugin->GetName();
  CountingSink sink;
  const bool ours = Plugin::CallPlugin([&] { return plugin->CheckFormat("M", "G"); });
  if (ours) Plugin::CallPlugin([&] { plugin->Import(path, &sink); });
  plugin->Release();
  return sink.records;
}
