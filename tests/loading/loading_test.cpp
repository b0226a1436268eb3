// A host that loads the plug-in from a folder of the plug-in's own, in each way a host may, and
// imports through it: a file that imports, and every kind of failure, caught by the host.
//
// The program is built twice, as the two kinds of MinGW host:
//   loading_test.exe              links the shared libgcc, as a MinGW host that ships
//                                 libgcc_s_dw2-1.dll beside itself does: that DLL is in the
//                                 process before the plug-in, from another folder, and the
//                                 plug-in must use it (PellimCoreSharedLibgcc.core)
//   loading_static_host_test.exe  links everything but system DLLs statically, so its frames are
//                                 in an unwinder of its own; no libgcc_s_dw2-1.dll is in the
//                                 process, and the plug-in brings none (PellimCore.dll)
// Neither program's folder holds the plug-in. They find it in ../plugin/ (its three modules and
// nothing else), or in the folder that PELLIM_PLUGIN_FOLDER names.

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "abi/call_plugin.h"
#include "abi/interfaces.h"
#include "describe_exception.h"
#include "plugin_folder.h"
#include "recording_sink.h"
#include "temp_folder.h"

namespace {

using Factory = Plugin::IOblenBasedMIP* (*)();

// The file a module of the process was loaded from, or empty when no module has that name.
std::filesystem::path LoadedFrom(const wchar_t* name) {
  const HMODULE module = GetModuleHandleW(name);
  if (module == nullptr) return {};
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(module, path, sizeof path / sizeof path[0]);
  return std::filesystem::path(std::wstring(path, length));
}

constexpr wchar_t kLibgcc[] = L"libgcc_s_dw2-1.dll";

// How many modules of the process have this file name: two libgcc_s_dw2-1.dll would be two
// unwinders, each knowing only the frames registered with it.
int ModulesNamed(const std::wstring& name) {
  HMODULE modules[512];
  DWORD bytes = 0;
  if (!K32EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes)) return -1;
  int count = 0;
  for (DWORD i = 0; i < bytes / sizeof modules[0]; ++i) {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(modules[i], path, sizeof path / sizeof path[0]);
    if (lstrcmpiW(std::filesystem::path(std::wstring(path, length)).filename().c_str(),
                  name.c_str()) == 0) {
      ++count;
    }
  }
  return count;
}

bool SameFolder(const std::filesystem::path& file, const std::filesystem::path& folder) {
  return lstrcmpiW(file.parent_path().lexically_normal().c_str(),
                   folder.lexically_normal().c_str()) == 0;
}

// ---------------------------------------------------------------------------------------------
// The ways a host loads a plug-in that lies in a folder of its own

struct LoadingWay {
  const char* name;
  std::function<HMODULE(const std::filesystem::path& folder)> load;
};

const LoadingWay kLoadingWays[] = {
    {"PlainLoadLibraryByFullPath",
     [](const std::filesystem::path& folder) {
       return LoadLibraryW((folder / L"Pellim.dll").c_str());
     }},
    {"LoadLibraryExWithAlteredSearchPath",
     [](const std::filesystem::path& folder) {
       return LoadLibraryExW((folder / L"Pellim.dll").c_str(), nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH);
     }},
    {"LoadLibraryExSearchingTheDllsFolder",
     [](const std::filesystem::path& folder) {
       return LoadLibraryExW((folder / L"Pellim.dll").c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
     }},
    {"ByNameAfterSetDllDirectory",
     [](const std::filesystem::path& folder) {
       SetDllDirectoryW(folder.c_str());
       const HMODULE module = LoadLibraryW(L"Pellim.dll");
       SetDllDirectoryW(nullptr);
       return module;
     }},
    {"ByNameFromTheCurrentFolder",
     [](const std::filesystem::path& folder) {
       wchar_t previous[MAX_PATH * 4];
       GetCurrentDirectoryW(sizeof previous / sizeof previous[0], previous);
       SetCurrentDirectoryW(folder.c_str());
       const HMODULE module = LoadLibraryW(L"Pellim.dll");
       SetCurrentDirectoryW(previous);
       return module;
     }},
};

// A module loaded one way, and a plug-in object made through its one export.
class LoadedPlugin {
 public:
  LoadedPlugin(const LoadingWay& way, const std::filesystem::path& folder)
      : module_(way.load(folder)), error_(module_ == nullptr ? GetLastError() : 0) {}
  ~LoadedPlugin() {
    if (plugin_ != nullptr) plugin_->Release();
    if (module_ != nullptr) FreeLibrary(module_);
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  HMODULE module() const { return module_; }
  DWORD error() const { return error_; }
  Factory factory() const {
    return reinterpret_cast<Factory>(
        reinterpret_cast<void*>(GetProcAddress(module_, "CreatePluginOblen")));
  }
  Plugin::IOblenBasedMIP* plugin() {
    if (plugin_ == nullptr) plugin_ = Plugin::CallPlugin([&] { return factory()(); });
    return plugin_;
  }

 private:
  HMODULE module_;
  DWORD error_;
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
};

// The failures of an import, each caught by the host as its own type with its text.
//   row, the data file's bytes (none: no file), the path (empty: the file's), the sink (or null),
//   the exception's type, and how its what() begins
enum class Caught { kOutOfRange, kInvalidArgument, kRuntimeError, kSinkFailure };
struct FailureCase {
  const char* row;
  const char* bytes;
  const wchar_t* path;
  bool null_sink;
  Caught caught;
  const char* what_begins;
};

const FailureCase kFailures[] = {
    {"an M line too short for its record", "M ONE          1.5\nM SHRT\n", L"", false,
     Caught::kOutOfRange, "line 2: the line is too short for its record"},
    {"a G line without its second number", "G TWO     2,5\n", L"", false, Caught::kOutOfRange,
     "line 1: the line is too short for its record"},
    {"no such file", nullptr, L"", false, Caught::kRuntimeError, "cannot open the data file: "},
    {"a null path", "M ONE          1.5\n", nullptr, false, Caught::kInvalidArgument,
     "Import: the path is null"},
    {"a null sink", "M ONE          1.5\n", L"", true, Caught::kInvalidArgument,
     "Import: the sink is null"},
    {"a path character outside code page 1251", nullptr, L"\u4e2d.M", false, Caught::kRuntimeError,
     "Cannot convert wstring to string"},
#ifndef PELLIM_STATIC_HOST
    // A host's own GCC exception crosses the plug-in's frames only where one unwinder knows both
    // the host's frames and the plug-in's: the shared libgcc.
    {"the host's sink throws at its fifth call", "M ONE          1.5\nM TWO          2.5\n", L"",
     false, Caught::kSinkFailure, "sink failed at call 5"},
#endif
};

void ExpectFailure(Plugin::IOblenBasedMIP* plugin, const FailureCase& failure,
                   const TempFolder& folder) {
  const std::string row = failure.row;
  std::filesystem::path file = folder.path() / L"failing.M";
  std::filesystem::remove(file);
  if (failure.bytes != nullptr) file = folder.Write(L"failing.M", failure.bytes);
  const std::wstring path = failure.path == nullptr ? L""
                            : *failure.path         ? (folder.path() / failure.path).wstring()
                                                    : file.wstring();
  RecordingSink sink;
  if (failure.caught == Caught::kSinkFailure) sink.ThrowAtCall(5);
  try {
    Plugin::CallPlugin([&] {
      plugin->Import(failure.path == nullptr ? nullptr : path.c_str(),
                     failure.null_sink ? nullptr : &sink);
    });
    ADD_FAILURE() << row << ": nothing thrown";
  } catch (const SinkFailure& e) {
    EXPECT_EQ(failure.caught, Caught::kSinkFailure) << row << ": " << e.what();
    EXPECT_THAT(e.what(), ::testing::StartsWith(failure.what_begins)) << row;
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(failure.caught, Caught::kOutOfRange) << row << ": " << e.what();
    EXPECT_THAT(e.what(), ::testing::StartsWith(failure.what_begins)) << row;
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(failure.caught, Caught::kInvalidArgument) << row << ": " << e.what();
    EXPECT_THAT(e.what(), ::testing::StartsWith(failure.what_begins)) << row;
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(failure.caught, Caught::kRuntimeError) << row << ": " << e.what();
    EXPECT_THAT(e.what(), ::testing::StartsWith(failure.what_begins)) << row;
  } catch (...) {
    ADD_FAILURE() << row << ": caught " << CaughtDescription();
  }
  if (failure.caught != Caught::kSinkFailure) return;
  EXPECT_EQ(sink.events.size(), 5u) << row << ": no call after the refusal";
  EXPECT_THAT(sink.events, ::testing::Not(::testing::Contains("Finish"))) << row;
}

// The sample's seven records, through the plug-in.
void ExpectSampleImports(Plugin::IOblenBasedMIP* plugin, const std::string& row) {
  const std::wstring sample =
      (std::filesystem::path(PELLIM_SOURCE_DIR) / L"examples" / L"sample.M").wstring();
  RecordingSink sink;
  Plugin::CallPlugin([&] { plugin->Import(sample.c_str(), &sink); });
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "EndRecord"), 7) << row;
  EXPECT_THAT(sink.events, ::testing::Contains("SetName \"RIVER\"")) << row;
  ASSERT_FALSE(sink.events.empty()) << row;
  EXPECT_EQ(sink.events.back(), "Finish") << row;
}

class LoadingTest : public ::testing::TestWithParam<LoadingWay> {};

// The core that fits the process: the one that shares its libgcc_s_dw2-1.dll, when it has one.
const wchar_t* FittingCore() {
  return GetModuleHandleW(kLibgcc) != nullptr ? L"PellimCoreSharedLibgcc.core" : L"PellimCore.dll";
}

void ExpectImportsAndCatchesEveryFailure(Plugin::IOblenBasedMIP* plugin) {
  ExpectSampleImports(plugin, "before the failures");
  const TempFolder data("pellim-loading-");
  for (const FailureCase& failure : kFailures) ExpectFailure(plugin, failure, data);
  ExpectSampleImports(plugin, "after the failures");
}

TEST_P(LoadingTest, LoadsFromItsOwnFolderAndEveryFailureOfAnImportReachesTheHost) {
  const std::filesystem::path folder = PluginFolder();
  ASSERT_TRUE(std::filesystem::exists(folder / L"Pellim.dll")) << folder;
  ASSERT_FALSE(std::filesystem::exists(ProgramFolder() / L"Pellim.dll"))
      << "the host's own folder holds a plug-in: every way of loading would find it";
  // Each ctest test is a process of its own; run whole, the ways share one, and the core that
  // an earlier way pinned is the one from this folder.
  for (const wchar_t* loaded_core : {L"PellimCore.dll", L"PellimCoreSharedLibgcc.core"}) {
    const std::filesystem::path from = LoadedFrom(loaded_core);
    ASSERT_TRUE(from.empty() || SameFolder(from, folder)) << from;
  }
  const std::filesystem::path libgcc_before = LoadedFrom(kLibgcc);
#ifndef PELLIM_STATIC_HOST
  ASSERT_TRUE(SameFolder(libgcc_before, ProgramFolder())) << libgcc_before;
#endif
  const wchar_t* const core = FittingCore();
  {
    LoadedPlugin loaded(GetParam(), folder);
    ASSERT_NE(loaded.module(), nullptr) << "cannot load " << folder << ": error " << loaded.error();
    ASSERT_NE(loaded.factory(), nullptr);
    Plugin::IOblenBasedMIP* const plugin = loaded.plugin();
    ASSERT_NE(plugin, nullptr);

    EXPECT_TRUE(SameFolder(LoadedFrom(core), folder)) << LoadedFrom(core);
    // The plug-in brings no libgcc_s_dw2-1.dll in, and uses the one the process has.
    EXPECT_EQ(ModulesNamed(kLibgcc), libgcc_before.empty() ? 0 : 1);
    EXPECT_EQ(LoadedFrom(kLibgcc), libgcc_before);

    ExpectImportsAndCatchesEveryFailure(plugin);
  }
  // Pellim.dll is gone, and its core stays pinned: no DllMain may free a library. A new load
  // takes the same core.
  EXPECT_EQ(GetModuleHandleW(L"Pellim.dll"), nullptr);
  const HMODULE pinned = GetModuleHandleW(core);
  ASSERT_NE(pinned, nullptr);
  FreeLibrary(pinned);  // a reference nobody holds: only a pinned module outlives it
  EXPECT_EQ(GetModuleHandleW(core), pinned);
  LoadedPlugin again(GetParam(), folder);
  ASSERT_NE(again.plugin(), nullptr);
  EXPECT_EQ(GetModuleHandleW(core), pinned);
  ExpectSampleImports(again.plugin(), "loaded again");
}

INSTANTIATE_TEST_SUITE_P(Ways, LoadingTest, ::testing::ValuesIn(kLoadingWays),
                         [](const ::testing::TestParamInfo<LoadingWay>& info) {
                           return std::string(info.param.name);
                         });

// A plug-in folder that lacks the core: the host learns it from the factory, as a failure of
// CreatePluginOblen, and not by a crash.
// What one call of the factory gave: the text of the std::runtime_error it threw, or what else.
std::string FactoryFailure(Factory factory) {
  try {
    Plugin::IOblenBasedMIP* const plugin = Plugin::CallPlugin([&] { return factory(); });
    plugin->Release();
    return "a plug-in object without its core";
  } catch (const std::runtime_error& e) {
    return e.what();
  } catch (...) {
    return "caught " + CaughtDescription();
  }
}

// Runs call on threads at once, each starting when all are ready.
void OnThreadsAtOnce(int count, const std::function<void(int)>& call) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < count) std::this_thread::yield();
      call(i);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

constexpr int kThreads = 8;

TEST(LoadingWithoutTheCoreTest, CreatePluginOblenFailsWithTheCauseNamedOnEveryThread) {
  const std::filesystem::path folder = ProgramFolder().parent_path() / L"plugin-without-core";
  ASSERT_TRUE(std::filesystem::exists(folder / L"Pellim.dll")) << folder;
  ASSERT_FALSE(std::filesystem::exists(folder / FittingCore())) << folder;
  LoadedPlugin loaded(kLoadingWays[0], folder);
  ASSERT_NE(loaded.module(), nullptr) << "error " << loaded.error();
  // The folder as the module's own path gives it, with its final separator.
  wchar_t module_path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(loaded.module(), module_path, MAX_PATH * 4);
  const std::wstring loaded_from(module_path, length);
  const std::string expected =
      "Pellim.dll cannot load " + std::filesystem::path(FittingCore()).string() +
      " from its own folder " +
      std::filesystem::path(loaded_from.substr(0, loaded_from.find_last_of(L"\\/") + 1)).string() +
      " (system error 126)";
  // The first calls come at once; each failing load is tried again by the next call.
  std::vector<std::string> caught(kThreads);
  OnThreadsAtOnce(kThreads, [&](int i) { caught[i] = FactoryFailure(loaded.factory()); });
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(caught[i], expected) << "thread " << i;
  EXPECT_EQ(FactoryFailure(loaded.factory()), expected) << "called again";
}

TEST(LoadingOnManyThreadsTest, FirstCallsAtOnceGetObjectsOfOneCore) {
  LoadedPlugin loaded(kLoadingWays[0], PluginFolder());
  ASSERT_NE(loaded.module(), nullptr) << "error " << loaded.error();
  std::vector<Plugin::IOblenBasedMIP*> plugins(kThreads, nullptr);
  OnThreadsAtOnce(kThreads, [&](int i) {
    try {
      plugins[i] = Plugin::CallPlugin([&] { return loaded.factory()(); });
    } catch (...) {
    }
  });
  const HMODULE core = GetModuleHandleW(FittingCore());
  EXPECT_NE(core, nullptr);
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_NE(plugins[i], nullptr) << "thread " << i;
    HMODULE from = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(*reinterpret_cast<void* const*>(plugins[i])), &from);
    EXPECT_EQ(from, core) << "thread " << i << ": the object's table is not the core's";
    ExpectSampleImports(plugins[i], "thread " + std::to_string(i));
    EXPECT_TRUE(plugins[i]->Release());
  }
}

#ifdef PELLIM_STATIC_HOST
// A module with the shared libgcc that comes into the process after the plug-in (another
// plug-in, say) leaves the plug-in's own unwinder alone: its frames were registered with it
// before that DLL was there.
TEST(LoadingBeforeTheSharedLibgccTest, ImportsAndCatchesEveryFailureAfterItCame) {
  ASSERT_EQ(GetModuleHandleW(kLibgcc), nullptr) << "libgcc_s_dw2-1.dll is in the process already";
  LoadedPlugin loaded(kLoadingWays[0], PluginFolder());
  ASSERT_NE(loaded.module(), nullptr) << "error " << loaded.error();
  Plugin::IOblenBasedMIP* const plugin = loaded.plugin();
  ASSERT_NE(GetModuleHandleW(L"PellimCore.dll"), nullptr);

  // As a module that imports it brings it in: from that module's folder, with libwinpthread-1.dll.
  const HMODULE libgcc =
      LoadLibraryExW((ProgramFolder().parent_path() / L"mingw-host" / kLibgcc).c_str(), nullptr,
                     LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(libgcc, nullptr) << "error " << GetLastError();
  ExpectImportsAndCatchesEveryFailure(plugin);
  // A new object comes from the same core, which still fits.
  Plugin::IOblenBasedMIP* const another = Plugin::CallPlugin([&] { return loaded.factory()(); });
  ExpectImportsAndCatchesEveryFailure(another);
  another->Release();
  EXPECT_EQ(GetModuleHandleW(L"PellimCoreSharedLibgcc.core"), nullptr);
}
#endif

}  // namespace
