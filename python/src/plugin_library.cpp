/*
 * Reads from the plug-in's one loaded object how it identifies itself, passing its strings and its
 * GUID through the host layer's helpers to get text the bindings can hand on.
 */
#include "python/src/plugin_library.h"

#include "host/guid_text.h"
#include "host/host_string.h"

namespace pellim_python {

PluginIdentity PluginLibrary::Identity() const {
  Plugin::IOblenBasedMIP& object = plugin();
  PluginIdentity identity;
  identity.name = Host::TakeHostString(object.GetName());
  identity.format = Host::TakeHostString(object.GetFormatName());
  identity.file_filter = Host::TakeHostString(object.GetFileFilter());
  identity.fixed_number = object.QueryNumber();
  GUID id{};
  object.GetId(&id);
  identity.identifier = Host::GuidText(id);
  return identity;
}

}  // namespace pellim_python
