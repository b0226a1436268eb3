#pragma once
// A data file's first two lines, which the plug-in's CheckFormat takes.

#include <filesystem>
#include <optional>
#include <string>

namespace Host {

struct FirstLines {
  std::string first;
  std::string second;
};

// The first two lines as the importer would see them: text mode (CR LF as LF), the text ending
// at a zero byte or Ctrl-Z, no line feeds. Missing lines are empty; a line is kept up to its
// first 4096 bytes, far more than the format check looks at. Nothing when the file cannot be
// opened or is a folder.
std::optional<FirstLines> ReadFirstLines(const std::filesystem::path& path);

}  // namespace Host
