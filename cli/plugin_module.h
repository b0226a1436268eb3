#pragma once
// The plug-in module, loaded the way the host application loads it: by file name at run time,
// the factory found by name, one object made, and that object released before the module goes.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "abi/interfaces.h"

namespace pellim_cli {

// The module cannot be loaded or lacks the factory.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PluginModule {
 public:
  // Pellim.dll beside the running program; Pellim.so in the library folder it was installed
  // to, else beside the program (the build tree).
  static std::filesystem::path DefaultPath();

  // Loads the module and makes the plug-in object; throws ModuleError.
  explicit PluginModule(const std::filesystem::path& path);
  // Gives back the object's reference, then unloads the module.
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  Plugin::IOblenBasedMIP& plugin() const { return *plugin_; }
  // The file actually loaded, as the system resolved it.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  void* handle_ = nullptr;
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

// A path as UTF-8 for messages and output.
std::string DisplayPath(const std::filesystem::path& path);

}  // namespace pellim_cli
