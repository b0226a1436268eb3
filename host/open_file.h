#pragma once
// A data file opened by its own path, whatever characters it holds: by the wide name on
// Windows, whose narrow names follow the system's code page; by the bytes of the name
// elsewhere.

#include <cstdio>
#include <filesystem>

namespace Host {

// The file opened for reading bytes as they are (no text mode), or null with errno set.
std::FILE* OpenForReading(const std::filesystem::path& path);

}  // namespace Host
