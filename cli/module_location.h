#pragma once
// Where pellim finds the plug-in module when --plugin does not say.

#include <filesystem>

namespace pellim_cli {

// Pellim.dll beside the running program; Pellim.so in the library folder it was installed to,
// else beside the program (the build tree). Throws Host::ModuleError.
std::filesystem::path DefaultModulePath();

}  // namespace pellim_cli
