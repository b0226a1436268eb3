#pragma once
// The temporary copy of a data file's rest, from which the lint imports again after the
// plug-in's import failed on a short line.

#include <cstdint>
#include <filesystem>
#include <string>

namespace pellim_lint {

// The rest of the data file after line `after`, as a copy the plug-in can import without
// failing: every short record line is left empty, so it keeps its place and yields nothing.
class RestCopy {
 public:
  RestCopy(const std::filesystem::path& source, std::int64_t after);
  ~RestCopy();
  RestCopy(const RestCopy&) = delete;
  RestCopy& operator=(const RestCopy&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path path_;
  std::string problem_;
};

}  // namespace pellim_lint
