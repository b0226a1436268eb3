#pragma once
// The files the fault tables run over: every sample (examples/*.M) and every test data file
// (tests/data/**), in a fixed order. PELLIM_SOURCE_DIR names the source tree.

#include <algorithm>
#include <filesystem>
#include <vector>

inline std::vector<std::filesystem::path> SampleAndTestDataFiles() {
  const std::filesystem::path source(PELLIM_SOURCE_DIR);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(source / "examples")) {
    if (entry.is_regular_file() && entry.path().extension() == ".M") files.push_back(entry.path());
  }
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(source / "tests" / "data")) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}
