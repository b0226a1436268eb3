// The plug-in's folder as a host that scans its plug-in folder sees it, and the plug-in loaded and
// freed again and again.
//
// Many hosts load every *.dll of their plug-in folder (and of its subfolders) by full path with a
// plain LoadLibraryW, and take each module that exports CreatePluginOblen as a plug-in. In the
// plug-in's folder that must find exactly Pellim.dll, and no load may fail, in whatever order
// the host goes, with or without libgcc_s_dw2-1.dll in the process.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/call_plugin.h"
#include "abi/interfaces.h"
#include "plugin_folder.h"
#include "recording_sink.h"

namespace {

namespace fs = std::filesystem;

bool NamedDll(const fs::path& file) {
  std::wstring extension = file.extension().wstring();
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  return extension == L".dll";
}

std::vector<fs::path> DllsUnder(const fs::path& folder) {
  std::vector<fs::path> dlls;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && NamedDll(entry.path())) dlls.push_back(entry.path());
  }
  std::sort(dlls.begin(), dlls.end());
  return dlls;
}

struct Scan {
  std::vector<fs::path> plugins;
  std::vector<std::string> failures;  // file and system error
};

// Loads each file in turn and keeps it loaded until all are, as a scanning host does.
Scan ScanInOrder(const std::vector<fs::path>& dlls) {
  Scan scan;
  std::vector<HMODULE> loaded;
  for (const fs::path& dll : dlls) {
    const HMODULE module = LoadLibraryW(dll.c_str());
    if (module == nullptr) {
      scan.failures.push_back(dll.string() + ": error " + std::to_string(GetLastError()));
      continue;
    }
    loaded.push_back(module);
    if (GetProcAddress(module, "CreatePluginOblen") != nullptr) scan.plugins.push_back(dll);
  }
  for (auto module = loaded.rbegin(); module != loaded.rend(); ++module) FreeLibrary(*module);
  return scan;
}

void ExpectOnePluginInEveryOrder(const std::string& when) {
  const fs::path folder = PluginFolder();
  std::vector<fs::path> dlls = DllsUnder(folder);
  ASSERT_FALSE(dlls.empty()) << folder;
  // Sorted, reversed, and each file first once.
  std::vector<std::vector<fs::path>> orders = {dlls, {dlls.rbegin(), dlls.rend()}};
  for (std::size_t first = 1; first < dlls.size(); ++first) {
    std::vector<fs::path> order = dlls;
    std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first), order.end());
    orders.push_back(order);
  }
  for (const auto& order : orders) {
    const Scan scan = ScanInOrder(order);
    EXPECT_EQ(scan.plugins, std::vector<fs::path>{folder / L"Pellim.dll"})
        << when << ", first " << order.front();
    EXPECT_EQ(scan.failures, std::vector<std::string>{}) << when << ", first " << order.front();
  }
  // The plug-in the scan found imports.
  const HMODULE module = LoadLibraryW((folder / L"Pellim.dll").c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  const auto factory = reinterpret_cast<Plugin::CreatePluginOblenFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreatePluginOblen")));
  Plugin::IOblenBasedMIP* const plugin = Plugin::CallPlugin([&] { return factory(); });
  RecordingSink sink;
  const std::wstring sample = (fs::path(PELLIM_SOURCE_DIR) / L"examples" / L"sample.M").wstring();
  Plugin::CallPlugin([&] { plugin->Import(sample.c_str(), &sink); });
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "EndRecord"), 7) << when;
  plugin->Release();
  FreeLibrary(module);
}

TEST(PluginFolderScanTest, FindsPellimDllAloneAndEveryDllLoads) {
  ExpectOnePluginInEveryOrder(GetModuleHandleW(L"libgcc_s_dw2-1.dll") != nullptr
                                  ? "with libgcc_s_dw2-1.dll in the process"
                                  : "without libgcc_s_dw2-1.dll in the process");
#ifdef PELLIM_STATIC_HOST
  // As a module that imports it brings it in: from that module's folder.
  const HMODULE libgcc = LoadLibraryExW(
      (ProgramFolder().parent_path() / L"mingw-host" / L"libgcc_s_dw2-1.dll").c_str(), nullptr,
      LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(libgcc, nullptr) << GetLastError();
  ExpectOnePluginInEveryOrder("after libgcc_s_dw2-1.dll came into the process");
#endif
}

// ---------------------------------------------------------------------------------------------
// Load, create, import, release and free, many times over

struct Usage {
  SIZE_T committed_bytes;
  DWORD handles;
};

// The memory of the process as its address space shows it: every committed page, of images,
// mappings and private memory (heaps, stacks) alike. The system's own counters do not serve:
// Wine gives no private-bytes figure.
SIZE_T CommittedBytes() {
  SIZE_T committed = 0;
  const char* address = nullptr;
  MEMORY_BASIC_INFORMATION region;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT) committed += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return committed;
}

Usage ProcessUsage() {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  return {CommittedBytes(), handles};
}

void LoadImportAndFree(const fs::path& module_path, const std::wstring& sample) {
  const HMODULE module = LoadLibraryW(module_path.c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  const auto factory = reinterpret_cast<Plugin::CreatePluginOblenFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreatePluginOblen")));
  ASSERT_NE(factory, nullptr);
  Plugin::IOblenBasedMIP* const plugin = Plugin::CallPlugin([&] { return factory(); });
  RecordingSink sink;
  Plugin::CallPlugin([&] { plugin->Import(sample.c_str(), &sink); });
  EXPECT_TRUE(plugin->Release());
  EXPECT_TRUE(FreeLibrary(module));
  ASSERT_FALSE(sink.events.empty());
  ASSERT_EQ(sink.events.back(), "Finish");
}

// The bound: after the first 50 cycles, which settle whatever a first load allocates once (the
// core, pinned; the runtime's and the system's caches), the next 450 may add at most 256 KiB of
// committed memory, about 580 bytes a cycle, and no handle. A cycle that kept its file open, or a
// module mapped (Pellim.dll's image alone is larger), goes past it; so does one that kept even a
// kilobyte.
constexpr SIZE_T kMemoryBound = 256 * 1024;
constexpr DWORD kHandleBound = 0;

TEST(LoadCyclesTest, FiveHundredCyclesLeaveMemoryAndHandlesWhereFiftyLeftThem) {
  const fs::path module_path = PluginFolder() / L"Pellim.dll";
  const std::wstring sample = (fs::path(PELLIM_SOURCE_DIR) / L"examples" / L"sample.M").wstring();
  for (int cycle = 0; cycle < 50; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(LoadImportAndFree(module_path, sample)) << "cycle " << cycle;
  }
  const Usage after_50 = ProcessUsage();
  for (int cycle = 50; cycle < 500; ++cycle) {
    ASSERT_NO_FATAL_FAILURE(LoadImportAndFree(module_path, sample)) << "cycle " << cycle;
  }
  const Usage after_500 = ProcessUsage();
  ASSERT_GT(after_50.committed_bytes, 0u) << "the address space showed no memory";
  EXPECT_LE(after_500.committed_bytes, after_50.committed_bytes + kMemoryBound)
      << "after 50 cycles " << after_50.committed_bytes << " bytes, after 500 "
      << after_500.committed_bytes;
  EXPECT_LE(after_500.handles, after_50.handles + kHandleBound)
      << "after 50 cycles " << after_50.handles << " handles, after 500 " << after_500.handles;
  EXPECT_EQ(GetModuleHandleW(L"Pellim.dll"), nullptr);
}

}  // namespace
