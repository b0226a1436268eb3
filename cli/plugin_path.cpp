#include "cli/plugin_path.h"

#include "codepage/cp1251.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pellim_cli {

namespace {

bool NarrowsToCp1251(const std::wstring& path) {
  for (const wchar_t character : path) {
    if (!Cp1251::FromCodePoint(static_cast<char32_t>(character))) return false;
  }
  return true;
}

}  // namespace

PluginPath::PluginPath(const PathArgument& file) : wide_(file.wide) {
#if defined(__linux__)
  if (NarrowsToCp1251(file.wide)) return;
  // A file that cannot be opened here is left to the plug-in, whose failure is reported as
  // for any other path.
  descriptor_ = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ >= 0) wide_ = L"/proc/self/fd/" + std::to_wstring(descriptor_);
#endif
}

PluginPath::~PluginPath() {
#if defined(__linux__)
  if (descriptor_ >= 0) close(descriptor_);
#endif
}

}  // namespace pellim_cli
