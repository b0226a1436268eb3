// The host-side layer as every host of ours uses it, against the module itself wherever the
// module can show the case, so a change of the plug-in's words breaks the classification here
// and not silently in a host.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "abi/call_plugin.h"
#include "host/first_lines.h"
#include "host/guid_text.h"
#include "host/host_string.h"
#include "host/import_failure.h"
#include "host/plugin_module.h"
#include "host/plugin_path.h"
#include "platform/atl_exception.h"
#include "recording_sink.h"
#include "temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using Host::ImportFailureClass;

// Starts from the program's own folder, so the tests do not depend on the working directory they
// are run in.
std::filesystem::path BesideProgram(const std::filesystem::path& name) {
  return Host::ProgramFolder() / name;
}

std::filesystem::path ModuleNamed(const char* stem) {
#ifdef _WIN32
  return BesideProgram(std::string(stem) + ".dll");
#else
  return BesideProgram(std::string(stem) + ".so");
#endif
}

// Asks whether the module is in the process without loading it, which would spoil the answer.
bool IsLoaded(const std::filesystem::path& module) {
#ifdef _WIN32
  return GetModuleHandleW(module.c_str()) != nullptr;
#else
  // RTLD_NOLOAD gives a handle only for a module already loaded, but that handle is a reference
  // like any other. Without the dlclose below, the question itself would keep the module loaded.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

// The examples are read from the source tree, whose path the build passes in.
std::filesystem::path Example(const char* name) {
  return std::filesystem::path(PELLIM_SOURCE_DIR) / "examples" / name;
}

// --- the module and its object ---------------------------------------------------------------

TEST(PluginModuleTest, GivesTheObjectAndItsIdentity) {
  const Host::LoadedPlugin loaded(Host::ModuleBesideProgram());
  EXPECT_TRUE(loaded.path().is_absolute());
  EXPECT_EQ(Host::HostString(loaded.plugin().GetName()).Text(), L"Pellim");
  EXPECT_EQ(Host::TakeHostString(loaded.plugin().GetFileFilter()), L"*.L;*.T;*.M;*.X");
  GUID id{};
  // The identifier comes back through the pointer; GuidText then writes it in braces with capital
  // hex digits.
  loaded.plugin().GetId(&id);
  EXPECT_EQ(Host::GuidText(id), "{23733925-FB1C-40F4-BCDA-41A11529A27C}");
}

TEST(PluginModuleTest, EveryObjectHoldsItsOwnReference) {
  // Declared before the object's owner below and so destroyed after it: the object's code must
  // still be loaded when its last reference goes.
  const Host::PluginModule module(Host::ModuleBesideProgram());
  // Plain pointers own nothing, so each needs its own Release: the first gets it directly, the
  // second through PluginObject.
  Plugin::IOblenBasedMIP* const first = module.NewObject();
  Plugin::IOblenBasedMIP* const second = module.NewObject();
  EXPECT_NE(first, second);
  // Release answers true when it destroys the object, so a true at the first call shows that the
  // object came with exactly one reference. The pointer may not be used after this.
  EXPECT_TRUE(first->Release()) << "a new object came with more than one reference";
  Host::PluginObject owned(second);
  EXPECT_EQ(owned->AddRef(), 2);
  // Gives back only the reference just added, from 2 to 1, and so destroys nothing; the last one
  // stays with owned.
  EXPECT_FALSE(owned->Release());
}

// A module that cannot give an object is unloaded again, and the reason names the module.
TEST(PluginModuleTest, ModulesThatGiveNoObjectAreUnloaded) {
  const struct {
    std::filesystem::path module;
    std::string reason;  // the end of the ModuleError's text
  } cases[] = {
      {ModuleNamed("FailingFactory"),
       " cannot make its object: the core cannot be loaded from the module's folder"},
      {ModuleNamed("NoFactory"), " has no CreatePluginOblen: it is not this plug-in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module.string());
    // A module that was never built would also end in a ModuleError, as the test of a missing
    // module shows; this tells the two apart at once.
    ASSERT_TRUE(std::filesystem::exists(c.module));
    try {
      Host::LoadedPlugin loaded(c.module);
      ADD_FAILURE() << "an object from a module that has none";
    } catch (const Host::ModuleError& error) {
      const std::string what = error.what();
      // Only the end is compared, since the text begins by naming the module.
      EXPECT_TRUE(what.ends_with(c.reason)) << what;
      EXPECT_NE(what.find(Host::DisplayPath(c.module.filename())), std::string::npos) << what;
    }
    // Asked after the try block, when whatever the failed constructor had made is already gone.
    // LoadedPlugin's destructor does not run when its constructor throws, so the unloading has to
    // come from the parts it had built.
    EXPECT_FALSE(IsLoaded(c.module)) << "the module stayed loaded";
  }
}

TEST(PluginModuleTest, MissingModuleIsAModuleError) {
  // PluginModule alone, without LoadedPlugin: the failure comes from loading, before any object is
  // asked for.
  EXPECT_THROW(Host::PluginModule(BesideProgram("no-such-module")), Host::ModuleError);
}

// --- the first two lines ---------------------------------------------------------------------

TEST(FirstLinesTest, ReadsAsTheImporterSeesTheText) {
  const TempFolder folder("pellim-first-lines-");
  // Only a CR directly before a LF belongs to the line end, so "M A\rstill" stays one line and the
  // CR that ends the file stays in "G\r". A Ctrl-Z or a zero byte ends the text, and the G line
  // behind it is not seen. Lines that are not there read as empty.
  const struct {
    std::string bytes;
    std::string first, second;
  } cases[] = {
      //  file's bytes                    first          second
      {"M  AB 1\nG X\nK Y\n", "M  AB 1", "G X"},
      {"M A\r\nG B\r\n", "M A", "G B"},
      {"M A\rstill\nG\r", "M A\rstill", "G\r"},
      {"M only", "M only", ""},
      {"", "", ""},
      {"M A\n\x1AG hidden\n", "M A", ""},
      {std::string("M A\0G B\n", 8), "M A", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Gives every case its own file. The counter moves on here, so the messages below count from
    // 1: a failure with the file case0 is reported as 1.
    const std::filesystem::path file = folder.Write("case" + std::to_string(n++), c.bytes);
    const std::optional<Host::FirstLines> lines = Host::ReadFirstLines(file);
    // An empty result means that the file could not be read. An empty file is not that: it gives
    // two empty lines.
    ASSERT_TRUE(lines) << file;
    EXPECT_EQ(lines->first, c.first) << n;
    EXPECT_EQ(lines->second, c.second) << n;
  }
  EXPECT_FALSE(Host::ReadFirstLines(folder.path() / "missing.M"));
  // On Linux a folder can be opened for reading and fails only at the first read, so a check of
  // the opening alone would let it through.
  EXPECT_FALSE(Host::ReadFirstLines(folder.path())) << "a folder read as an empty file";
}

TEST(FirstLinesTest, KeepsTheStartOfAVeryLongLine) {
  const TempFolder folder("pellim-first-lines-");
  const std::filesystem::path file = folder.Write("long.M", std::string(100000, 'M') + "\nG\n");
  const std::optional<Host::FirstLines> lines = Host::ReadFirstLines(file);
  ASSERT_TRUE(lines);
  // The first line is cut to 4096 characters, but the reader still goes on to its real end: the
  // second line is "G" and not the rest of the 100000.
  EXPECT_EQ(lines->first, std::string(4096, 'M'));
  EXPECT_EQ(lines->second, "G");
}

// --- the classification, through the module --------------------------------------------------

// Throws std::out_of_range of its own at the first kind, as a host's table lookup would.
class OutOfRangeSink : public RecordingSink {
 public:
  // The same type as the plug-in throws for a line too short for its record, so only the text can
  // tell the two apart.
  void PELLIM_CALL SetKind(std::int32_t) override {
    throw std::out_of_range("the host's table has no such kind");
  }
};

// Gives each test a loaded plug-in, a temporary folder and an Import that returns the failure as a
// value, so that a test can compare its parts instead of catching exceptions.
class ImportFailureTest : public ::testing::Test {
 protected:
  // What the import of path into sink threw, classified; nothing when it threw nothing.
  std::optional<Host::ImportFailure> Import(const std::wstring& path, IImportSink& sink) {
    try {
      Plugin::CallPlugin([&] { loaded_.plugin().Import(path.c_str(), &sink); });
    } catch (...) {
      // Has to stand inside the handler: outside one, std::current_exception() gives a null
      // pointer.
      return Host::ClassifyImportFailure(std::current_exception());
    }
    return std::nullopt;
  }

  Host::LoadedPlugin loaded_{Host::ModuleBesideProgram()};
  TempFolder folder_{"pellim-failures-"};
};

TEST_F(ImportFailureTest, EachFailureOfThePluginHasItsClass) {
  const std::wstring long_name(300, L'x');
  const struct {
    std::wstring path;
    ImportFailureClass kind;
    std::string detail;
    // 0 for a failure that belongs to no line of the file.
    std::int64_t line;
  } cases[] = {
      {Example("short-line.M").wstring(), ImportFailureClass::kShortLine,
       "the line is too short for its record (M needs 7 characters, G, I and K need 18)", 4},
      {(folder_.path() / L"missing.M").wstring(), ImportFailureClass::kCannotOpen,
       std::generic_category().message(ENOENT), 0},
      {folder_.path().wstring() + L"/\u6570.M", ImportFailureClass::kPathOutsideCodePage,
       "Cannot convert wstring to string. Locale: Russian", 0},
      {(folder_.path() / long_name).wstring(), ImportFailureClass::kPathTooLong,
       "HRESULT 0x80070057", 0},
#ifndef _WIN32
      {L"/proc/self/mem", ImportFailureClass::kReadError, std::generic_category().message(EIO), 0},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    RecordingSink sink;
    const std::optional<Host::ImportFailure> failure = Import(c.path, sink);
    // Ends the test if nothing was thrown, since the lines below read the result.
    ASSERT_TRUE(failure) << "the import did not fail";
    // Compares the names of the classes, so a failure prints words and not two numbers.
    EXPECT_STREQ(Host::ClassName(failure->kind), Host::ClassName(c.kind)) << failure->text;
    EXPECT_EQ(failure->detail, c.detail);
    EXPECT_EQ(failure->line, c.line);
  }
}

// The class must be the same in both builds, so it cannot rest on the error number, which may not
// arrive; 0 stands for no number.
TEST_F(ImportFailureTest, SystemErrorNumberCrossesWhereTheBuildAllows) {
  RecordingSink sink;
  const std::optional<Host::ImportFailure> failure =
      Import((folder_.path() / L"missing.M").wstring(), sink);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, ImportFailureClass::kCannotOpen);
#ifdef _WIN32
  EXPECT_EQ(failure->error_number, 0) << "only the text crosses the boundary";
#else
  EXPECT_EQ(failure->error_number, ENOENT);
#endif
}

TEST_F(ImportFailureTest, TheSinksOutOfRangeIsNoShortLine) {
  OutOfRangeSink sink;
  const std::optional<Host::ImportFailure> failure = Import(Example("sample.M").wstring(), sink);
  ASSERT_TRUE(failure);
  // The type alone would make this a short line. Its text does not have the plug-in's form, so it
  // stays an exception of the host, with its words unchanged.
  EXPECT_EQ(failure->kind, ImportFailureClass::kOther) << failure->text;
  EXPECT_EQ(failure->text, "the host's table has no such kind");
}

// What no data file can make the plug-in throw, or only one build can: each by its type and
// text as it reaches a host built with GCC.
TEST(ImportFailureClassTest, ExceptionsAndTheirClasses) {
  // Type and text must both match. The plug-in's words for a short line are not its own on a
  // std::runtime_error, nor is a std::out_of_range whose text has "line x" in place of a number.
  // Of an ATL exception the HRESULT decides: E_OUTOFMEMORY is a lack of memory, E_FAIL is not. The
  // last case is an int, which has no text of its own, so the classification supplies one.
  const struct {
    std::exception_ptr failure;
    ImportFailureClass kind;
    std::string detail;
  } cases[] = {
      // how a file failure reaches a GCC host from Pellim.dll: the text alone
      {std::make_exception_ptr(std::runtime_error("cannot open the data file: Permission denied")),
       ImportFailureClass::kCannotOpen, "Permission denied"},
      {std::make_exception_ptr(std::runtime_error("cannot read the data file: I/O error")),
       ImportFailureClass::kReadError, "I/O error"},
      {std::make_exception_ptr(std::runtime_error("the data file changed while it was imported")),
       ImportFailureClass::kReadError, "the data file changed while it was imported"},
      {std::make_exception_ptr(
           std::length_error("the data file is too large to be held in memory")),
       ImportFailureClass::kFileTooLarge, "the data file is too large to be held in memory"},
      {std::make_exception_ptr(std::bad_alloc()), ImportFailureClass::kNoMemory,
       std::bad_alloc().what()},
      {std::make_exception_ptr(ATL::CAtlException(E_OUTOFMEMORY)), ImportFailureClass::kNoMemory,
       "HRESULT 0x8007000E"},
      {std::make_exception_ptr(ATL::CAtlException(E_FAIL)), ImportFailureClass::kOther,
       "HRESULT 0x80004005"},
      // texts like the plug-in's on other types, or on its types with other words, are not its
      {std::make_exception_ptr(std::runtime_error("line 4: the line is too short for its record")),
       ImportFailureClass::kOther, "line 4: the line is too short for its record"},
      {std::make_exception_ptr(std::out_of_range("line x: the line is too short for its record")),
       ImportFailureClass::kOther, "line x: the line is too short for its record"},
      {std::make_exception_ptr(std::out_of_range("vector::_M_range_check")),
       ImportFailureClass::kOther, "vector::_M_range_check"},
      {std::make_exception_ptr(std::system_error(EACCES, std::generic_category(), "the sink")),
       ImportFailureClass::kOther, "the sink: " + std::generic_category().message(EACCES)},
      {std::make_exception_ptr(std::invalid_argument("Import: the path is null")),
       ImportFailureClass::kOther, "Import: the path is null"},
      {std::make_exception_ptr(42), ImportFailureClass::kOther,
       "an exception that is no std::exception"},
  };
  for (const auto& c : cases) {
    // Each exception is made in the test and passed on directly; no module is loaded for these
    // cases.
    const Host::ImportFailure failure = Host::ClassifyImportFailure(c.failure);
    EXPECT_STREQ(Host::ClassName(failure.kind), Host::ClassName(c.kind)) << failure.text;
    EXPECT_EQ(failure.detail, c.detail) << failure.text;
    EXPECT_EQ(failure.line, 0) << failure.text;
  }
}

// --- the path the plug-in can take -----------------------------------------------------------

TEST(PluginPathTest, CodePage1251DecidesWhichPathsGoAsTheyAre) {
  // Cyrillic letters are in code page 1251, but the Latin letters é, ë and ü are not, though
  // Western code pages have them. One such letter anywhere in the path, in a folder's name as
  // well, is enough to refuse it. An empty path has nothing that does not fit.
  const struct {
    std::wstring path;
    bool fits;
  } cases[] = {
      {L"data/sample.M", true},
      {L"\u0434\u0430\u043d\u043d\u044b\u0435/\u041f\u0440\u043e\u0431\u0430.M",
       true},  // данные/Проба.M
      {L"caf\u00e9/sample.M", false},
      {L"\u6570\u636e/sample.M", false},
      {L"Zo\u00eb M\u00fcller/sample.M", false},
      {L"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Host::FitsCodePage1251(c.path), c.fits) << c.fits;
}

#ifndef _WIN32
// A path outside code page 1251 reaches the plug-in as its open file: the same calls as the
// file under a plain name, but for the source name, which is that of the open file.
TEST(PluginPathTest, PathOutsideCodePageImportsThroughTheOpenFile) {
  const TempFolder folder("pellim-plugin-path-");
  // Native paths are bytes: the wide form for the plug-in is written out beside them.
  std::filesystem::create_directories(folder.path() / u8"Zo\u00eb M\u00fcller");
  // Two copies of one sample, so that any difference between the imports comes from the path
  // alone.
  const std::filesystem::path plain = folder.path() / "sample.M";
  const std::filesystem::path outside = folder.path() / u8"Zo\u00eb M\u00fcller" / "sample.M";
  std::filesystem::copy_file(Example("sample.M"), plain);
  std::filesystem::copy_file(Example("sample.M"), outside);
  const Host::LoadedPlugin loaded(Host::ModuleBesideProgram());

  // Imports file under the path wide and returns the sink's calls in order, without the source
  // name.
  auto import = [&](const std::filesystem::path& file, const std::wstring& wide,
                    bool through_open_file) {
    // A named variable, so that it lasts through the import, which reads the text that c_str()
    // points to.
    const Host::PluginPath path(wide, file);
    EXPECT_EQ(path.through_open_file(), through_open_file);
    RecordingSink sink;
    Plugin::CallPlugin([&] { loaded.plugin().Import(path.c_str(), &sink); });
    // The source name is the one call that has to differ between the two imports; all the others
    // must be equal in content and order.
    std::erase_if(sink.events, [](const std::string& e) { return e.starts_with("SetSourceName"); });
    return sink.events;
  };
  // Expects the direct way, so the path of the temporary folder itself has to fit code page 1251.
  const std::vector<std::string> expected = import(plain, plain.wstring(), false);
  // Two imports that both delivered nothing would compare equal; this makes sure there is
  // something to compare.
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(import(outside, folder.path().wstring() + L"/Zo\u00eb M\u00fcller/sample.M", true),
            expected);
}

TEST(PluginPathTest, MissingFileOutsideCodePageCannotBeOpened) {
  const TempFolder folder("pellim-plugin-path-");
  try {
    // The constructor has to open the file for such a path, so it throws by itself: no plug-in is
    // loaded in this test.
    const Host::PluginPath path(folder.path().wstring() + L"/caf\u00e9.M",
                                folder.path() / u8"caf\u00e9.M");
    ADD_FAILURE() << "a path for a file that is not there";
  } catch (...) {
    const Host::ImportFailure failure = Host::ClassifyImportFailure(std::current_exception());
    // The host's own failure gets the same class as the plug-in's for a missing file, so a caller
    // need not know which of them tried to open it.
    EXPECT_EQ(failure.kind, ImportFailureClass::kCannotOpen) << failure.text;
    EXPECT_EQ(failure.error_number, ENOENT);
  }
}
#endif

}  // namespace
