#pragma once
// Pellim.so, loaded the way the host application loads its plug-in, through the host-side
// layer: by its path at run time, one object made; the object is given back before the module
// is unloaded. The package links none of the plug-in's code.

#include <cstdint>
#include <string>

#include "abi/interfaces.h"
#include "host/plugin_module.h"

namespace pellim_python {

// The module cannot be loaded, is not this plug-in, or cannot make its object.
using ModuleError = Host::ModuleError;

struct PluginIdentity {
  std::wstring name;
  std::string identifier;  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  std::wstring format;
  std::wstring file_filter;
  std::int32_t fixed_number = 0;
};

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path) : path_(path), loaded_(path) {}

  // The object is safe to share: imports on several threads at once take nothing of each
  // other's.
  Plugin::IOblenBasedMIP& plugin() const { return loaded_.plugin(); }
  const std::string& path() const { return path_; }
  PluginIdentity Identity() const;

 private:
  std::string path_;
  Host::LoadedPlugin loaded_;
};

}  // namespace pellim_python
