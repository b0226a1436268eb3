/*
 * Keeps a path that fits code page 1251 unchanged; otherwise, outside Windows, holds a descriptor
 * whose /proc name stands in for it.
 */
#include "host/plugin_path.h"

#include <cerrno>
#include <system_error>

#include "codepage/cp1251.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Host {

bool FitsCodePage1251(std::wstring_view path) {
  for (const wchar_t c : path) {
    if (!Cp1251::FromCodePoint(static_cast<char32_t>(c))) return false;
  }
  return true;
}

PluginPath::PluginPath(std::wstring_view wide, const std::filesystem::path& file) : wide_(wide) {
#ifdef _WIN32
  (void)file;
#else
  // descriptor_ stays -1 here, so the destructor closes nothing.
  if (FitsCodePage1251(wide_)) return;
  descriptor_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor_ < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open the data file");
  }
  // Descriptor 7 gives /proc/self/fd/7; the name is plain ASCII, so each char widens to the same
  // character.
  const std::string name = "/proc/self/fd/" + std::to_string(descriptor_);
  wide_.assign(name.begin(), name.end());
#endif
}

PluginPath::~PluginPath() {
#ifndef _WIN32
  if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

}  // namespace Host
