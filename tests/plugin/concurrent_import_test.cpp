// One plug-in object shared by many threads of a host, each importing a file of its own at
// the same time, through the module: each import must give exactly the calls it gives alone.
// Under ThreadSanitizer a data race between the imports fails the test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "abi/call_plugin.h"
#include "host/plugin_module.h"
#include "recording_sink.h"
#include "temp_folder.h"

namespace {

constexpr int kThreads = 16;
constexpr int kImportsPerThread = 25;

TEST(ConcurrentImportTest, SixteenThreadsImportThroughOneObject) {
  const Host::PluginModule module{Host::ModuleBesideProgram()};
  Plugin::IOblenBasedMIP* plugin = module.NewObject();
  const TempFolder folder("pellim-threads-");

  // A file per thread, each with its own lines, and the calls it gives imported alone.
  std::vector<std::wstring> paths;
  std::vector<std::vector<std::string>> expected;
  for (int t = 0; t < kThreads; ++t) {
    const std::filesystem::path file = folder.path() / ("thread" + std::to_string(t) + ".M");
    std::ofstream out(file, std::ios::binary);
    for (int line = 0; line < 40 + 10 * t; ++line) {
      // At most 6 bytes: "15-189".
      const std::string name = std::to_string(t) + "-" + std::to_string(line);
      if (line % 3 == 0) {
        out << "G" << name << std::string(6 - name.size(), ' ') << std::string(9, ' ') << line
            << ",5" << std::string(9, ' ') << t << "\r\n";
      } else {
        out << "M" << name << std::string(6 - name.size(), ' ') << line << "." << t << "\n";
      }
    }
    out.close();
    paths.push_back(file.wstring());
    RecordingSink sink;
    Plugin::CallPlugin([&] { plugin->Import(paths.back().c_str(), &sink); });
    ASSERT_EQ(sink.events.back(), "Finish");
    expected.push_back(sink.events);
  }

  std::atomic<int> ready{0};
  std::atomic<int> imports{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < kImportsPerThread; ++i) {
        // Each import holds a reference of its own, as a host that hands the object on does.
        plugin->AddRef();
        RecordingSink sink;
        try {
          Plugin::CallPlugin([&] { plugin->Import(paths[t].c_str(), &sink); });
        } catch (...) {
          ++mismatches;
        }
        plugin->Release();
        if (sink.events != expected[t]) ++mismatches;
        ++imports;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(imports.load(), kThreads * kImportsPerThread);
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_TRUE(plugin->Release()) << "a reference taken by a thread was not given back";
}

}  // namespace
