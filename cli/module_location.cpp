#include "cli/module_location.h"

#include <system_error>

#include "host/plugin_module.h"

namespace pellim_cli {

std::filesystem::path DefaultModulePath() {
  const std::filesystem::path folder = Host::ProgramFolder();
#ifndef _WIN32
  // Installed, the module lies in the library folder; in the build tree, beside the program.
  const std::filesystem::path installed =
      (folder / PELLIM_MODULE_DIR_FROM_PROGRAM / Host::kModuleFileName).lexically_normal();
  std::error_code error;
  if (std::filesystem::exists(installed, error)) return installed;
#endif
  return folder / Host::kModuleFileName;
}

}  // namespace pellim_cli
