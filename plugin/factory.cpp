// The factory a host finds by name.

#include "plugin/boundary.h"
#include "plugin/import_plugin.h"

#ifdef _WIN32
#define PELLIM_EXPORT
#else
#define PELLIM_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PELLIM_EXPORT Plugin::IOblenBasedMIP* CreatePluginOblen() {
  return Plugin::Boundary([] {
    Plugin::IOblenBasedMIP* plugin = new CImportPluginImpl;
    plugin->AddRef();  // through the table, as every later count change
    return plugin;
  });
}
