// Compiled against the installed headers alone by the build's own compiler (MinGW GCC, or the
// native one) in the oldest standard they promise: a host built with GCC includes both and calls
// through CallPlugin, for results and for nothing.

#include <pellim/call_plugin.h>
#include <pellim/interfaces.h>

#include <string>

std::int32_t CountAfterAddRef(Plugin::IOblenBasedMIP* plugin) {
  return Plugin::CallPlugin([&] { return plugin->AddRef(); });
}

void ImportInto(Plugin::IOblenBasedMIP* plugin, const wchar_t* path, IImportSink* sink) {
  Plugin::CallPlugin([&] { plugin->Import(path, sink); });
}

std::string Moved(std::string text) {
  return Plugin::CallPlugin([&] { return text; });
}

Plugin::IOblenBasedMIP* Create(Plugin::CreatePluginOblenFunction factory) {
  return Plugin::CallPlugin([&] { return factory(); });
}
