#pragma once
// The path pellim gives the plug-in for a data file. The plug-in narrows a path to code page
// 1251 before it opens it, and refuses one with a character outside it; on Linux such a file is
// opened here and the plug-in given /proc/self/fd/N, the same open file by a path it can take.
// Messages still name the path as the user gave it.

#include <string>

#include "cli/path_argument.h"

namespace pellim_cli {

class PluginPath {
 public:
  explicit PluginPath(const PathArgument& file);
  ~PluginPath();
  PluginPath(const PluginPath&) = delete;
  PluginPath& operator=(const PluginPath&) = delete;

  // The path for Import: the user's own, or the open file's.
  const std::wstring& wide() const { return wide_; }

 private:
  std::wstring wide_;
  int descriptor_ = -1;
};

}  // namespace pellim_cli
