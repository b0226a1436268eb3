// Faults injected into every import of every sample and test data file, through the module as
// a host loads it: the sink throws at its k-th call, or declines to continue at the k-th line,
// for every k the file has. Run under AddressSanitizer, a leak on any of these paths fails.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <share.h>
#endif

#include "abi/call_plugin.h"
#include "data_files.h"
#include "host/plugin_module.h"
#include "recording_sink.h"
#include "temp_folder.h"

namespace {

using ::testing::ElementsAreArray;
using Events = std::vector<std::string>;

const Host::PluginModule& Module() {
  static const Host::PluginModule module{Host::ModuleBesideProgram()};
  return module;
}

// Does this process still hold path open?
bool HeldOpen(const std::filesystem::path& path) {
#ifdef _WIN32
  // The import opens the file without sharing deletion, so it cannot be renamed while open.
  const std::filesystem::path moved = path.wstring() + L".moved";
  std::error_code error;
  std::filesystem::rename(path, moved, error);
  if (error) return true;
  std::filesystem::rename(moved, path);
  return false;
#else
  const std::filesystem::path target = std::filesystem::canonical(path);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == target) return true;
  }
  return false;
#endif
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = Module().NewObject();
    for (const std::filesystem::path& file : SampleAndTestDataFiles()) {
      const std::filesystem::path copy = folder_.path() / file.filename();
      std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
      files_.push_back(copy);
    }
    ASSERT_GE(files_.size(), 3u) << "no data files found under " << PELLIM_SOURCE_DIR;
  }
  void TearDown() override { plugin_->Release(); }

  // The import of file into sink; true when it ended by a line too short for its record.
  bool Import(const std::filesystem::path& file, RecordingSink& sink) {
    const std::wstring path = file.wstring();
    try {
      Plugin::CallPlugin([&] { plugin_->Import(path.c_str(), &sink); });
    } catch (const std::out_of_range& error) {
      EXPECT_THAT(error.what(), ::testing::StartsWith("line ")) << "not the reader's failure";
      return true;
    }
    return false;
  }

  const TempFolder folder_{"pellim-faults-"};
  std::vector<std::filesystem::path> files_;
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

TEST_F(FaultInjectionTest, OpenFileProbeSeesTheImportsWayOfOpening) {
  // Opened as the import opens it, the file must be seen as open, or no check below could fail.
#ifdef _WIN32
  std::FILE* file = _wfsopen(files_[0].c_str(), L"rb", _SH_DENYNO);
#else
  std::FILE* file = std::fopen(files_[0].c_str(), "rb");
#endif
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(HeldOpen(files_[0]));
  std::fclose(file);
  EXPECT_FALSE(HeldOpen(files_[0]));
}

TEST_F(FaultInjectionTest, SinkThrowingAtItsKthCallStopsTheImportThere) {
  int cases = 0;
  for (const std::filesystem::path& file : files_) {
    SCOPED_TRACE(file.filename().string());
    RecordingSink reference;
    Import(file, reference);
    ASSERT_GE(reference.events.size(), 4u);
    for (std::size_t k = 1; k <= reference.events.size(); ++k) {
      SCOPED_TRACE("throwing at call " + std::to_string(k));
      RecordingSink sink;
      sink.ThrowAtCall(static_cast<int>(k));
      try {
        Import(file, sink);
        ADD_FAILURE() << "the sink's exception was lost";
      } catch (const SinkFailure& error) {
        EXPECT_EQ(error.what(), "sink failed at call " + std::to_string(k));
      }
      // The calls before it stand, and none came after it: no Finish either.
      EXPECT_THAT(sink.events,
                  ElementsAreArray(reference.events.begin(),
                                   reference.events.begin() + static_cast<std::ptrdiff_t>(k)));
      EXPECT_FALSE(HeldOpen(file));
      ++cases;
    }
  }
  RecordProperty("cases", cases);
  std::printf("sink failures injected: %d over %zu files\n", cases, files_.size());
}

TEST_F(FaultInjectionTest, DecliningAtTheKthLineGetsTheLinesBeforeItThenFinishOnce) {
  int cases = 0;
  for (const std::filesystem::path& file : files_) {
    SCOPED_TRACE(file.filename().string());
    RecordingSink reference;
    Import(file, reference);
    // Where each line's CanContinue stands in the reference calls.
    std::vector<std::size_t> line_starts;
    for (std::size_t i = 0; i < reference.events.size(); ++i) {
      if (reference.events[i] == "CanContinue -> true") line_starts.push_back(i);
    }
    for (std::size_t k = 1; k <= line_starts.size(); ++k) {
      SCOPED_TRACE("declining at line " + std::to_string(k));
      RecordingSink sink;
      sink.StopAtCanContinue(static_cast<int>(k));
      EXPECT_FALSE(Import(file, sink)) << "a line after the k-th was read";
      Events expected(reference.events.begin(),
                      reference.events.begin() + static_cast<std::ptrdiff_t>(line_starts[k - 1]));
      expected.push_back("CanContinue -> false");
      expected.push_back("Finish");
      EXPECT_THAT(sink.events, ElementsAreArray(expected));
      EXPECT_FALSE(HeldOpen(file));
      ++cases;
    }
  }
  RecordProperty("cases", cases);
  std::printf("lines declined: %d over %zu files\n", cases, files_.size());
}

}  // namespace
