#pragma once
// What pellim finds out about a data file by itself: its first two lines, which the format
// check takes, and why a file that the plug-in could not open cannot be opened.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace pellim_cli {

bool IsFolder(const std::filesystem::path& path);

// Why the file cannot be read, in plain words ("no such file", "is a folder"), or nothing when
// it can be.
std::optional<std::string> WhyUnreadable(const std::filesystem::path& path);

struct FirstLines {
  std::string first;
  std::string second;
  bool empty = true;  // the text is empty: the import would find no line at all
};

// The first two lines as the importer would see them: text mode (CR LF as LF), the text ending
// at a zero byte or Ctrl-Z, no line feeds. Missing lines are empty. Nothing when the file cannot
// be opened.
std::optional<FirstLines> ReadFirstLines(const std::filesystem::path& path);

}  // namespace pellim_cli
