#pragma once
// What pellim finds out about a data file by itself: why a file that the plug-in could not
// open cannot be opened.

#include <filesystem>
#include <optional>
#include <string>

namespace pellim_cli {

bool IsFolder(const std::filesystem::path& path);

// Why the file cannot be read, in plain words ("no such file", "is a folder"), or nothing when
// it can be.
std::optional<std::string> WhyUnreadable(const std::filesystem::path& path);

}  // namespace pellim_cli
