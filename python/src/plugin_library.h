#pragma once
// Pellim.so, loaded the way the host application loads its plug-in: by file name at run time,
// CreatePluginOblen found by name, one object made; the object is given back before the module
// is unloaded. The package links none of the plug-in's code.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "abi/interfaces.h"

namespace pellim_python {

// The module cannot be loaded or is not this plug-in.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PluginIdentity {
  std::wstring name;
  std::string identifier;  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  std::wstring format;
  std::wstring file_filter;
  std::int32_t fixed_number = 0;
};

class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The object is safe to share: imports on several threads at once take nothing of each
  // other's.
  Plugin::IOblenBasedMIP& plugin() const { return *plugin_; }
  const std::string& path() const { return path_; }
  PluginIdentity Identity() const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

}  // namespace pellim_python
