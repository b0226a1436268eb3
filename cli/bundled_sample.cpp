#include "cli/bundled_sample.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pellim_cli {

BundledSampleFile::BundledSampleFile() {
  namespace fs = std::filesystem;
  // A folder of our own, named so that two runs at the same time never meet in it.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    fs::path candidate =
        base / ("pellim-sample-" + std::to_string(stamp) + "-" + std::to_string(attempt));
    if (fs::create_directory(candidate)) {
      folder_ = std::move(candidate);
      break;
    }
    if (attempt == 100) throw std::runtime_error("cannot make a temporary folder for the sample");
  }
  path_ = folder_ / fs::path(std::string(kBundledSampleName));
  std::ofstream out(path_, std::ios::binary);
  out.write(kBundledSampleBytes, static_cast<std::streamsize>(kBundledSampleSize));
  out.close();
  if (!out) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    throw std::runtime_error("cannot write the sample to a temporary file");
  }
}

BundledSampleFile::~BundledSampleFile() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace pellim_cli
