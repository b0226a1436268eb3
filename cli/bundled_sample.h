#pragma once
// The sample data file that travels inside the program, so a first `pellim dump` shows records
// without the user having a file at hand.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace pellim_cli {

extern const char kBundledSampleBytes[];
extern const std::size_t kBundledSampleSize;

// The name under which the sample appears in output: it is examples/sample.M of the sources.
inline constexpr std::string_view kBundledSampleName = "sample.M";

// The plug-in reads files only, so the sample is written to a private temporary folder for the
// import and removed again when this object goes.
class BundledSampleFile {
 public:
  BundledSampleFile();
  ~BundledSampleFile();
  BundledSampleFile(const BundledSampleFile&) = delete;
  BundledSampleFile& operator=(const BundledSampleFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace pellim_cli
