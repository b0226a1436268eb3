/*
 * Opens a file through the platform's own call, in binary mode.
 */
#include "host/open_file.h"

namespace Host {

std::FILE* OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace Host
