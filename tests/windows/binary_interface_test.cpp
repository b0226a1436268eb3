// Pellim.dll as a host sees it. The host has no class declarations of ours: it loads the module,
// finds CreatePluginOblen by name and calls the object's table by slot index. So does this
// program. It declares every operation itself as a stdcall function pointer taking the object
// first, passes the plug-in a sink that is nothing but a table of thirteen stdcall pointers, and
// reads the export table, the import table and the version record from the module itself.
//
// Nothing here includes plugin/ or the interface declarations of abi/: a declaration shared with
// the plug-in would agree with it even when both are wrong. The one header of ours it takes is
// abi/call_plugin.h, as every host built with MinGW does: the module's failures leave it as
// exceptions of the platform's own compiler, which that header turns into GCC's.

#include <windows.h>
// After windows.h, which they build on.
#include <oleauto.h>
#include <winver.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "abi/call_plugin.h"
#include "platform/atl_exception.h"

namespace {

static_assert(sizeof(void*) == 4, "the host's process is 32-bit");

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------------------------
// The module

std::wstring PluginPath() {
  wchar_t exe[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"Pellim.dll";
}

// One load of the module, as a host makes it: by full path, from the host's own folder.
class LoadedModule {
 public:
  LoadedModule() : handle_(LoadLibraryW(PluginPath().c_str())) {}
  ~LoadedModule() {
    if (handle_ != nullptr) FreeLibrary(handle_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE handle() const { return handle_; }

 private:
  HMODULE handle_;
};

// The generic function pointer type in which the table's entries are read before each is cast to
// the declaration of its slot.
using AnySlot = void(__stdcall*)();
using FactoryFn = void* (*)();

FactoryFn FindFactory(HMODULE module) {
  return reinterpret_cast<FactoryFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "CreatePluginOblen")));
}

// ---------------------------------------------------------------------------------------------
// The object's table, declared as a host declares it

enum Slot : int {
  kAddRef = 0,
  kRelease = 1,
  kGetInterface = 2,
  kGetName = 3,
  kGetId = 4,
  kQueryNumber = 5,
  kNotifyA = 6,
  kNotifyB = 7,
  kQueryState = 8,
  kGetFileFilter = 9,
  kGetFormatName = 10,
  kImport = 11,
  kCheckFormat = 12,
  kQueryCount = 13,
  kQueryText = 14,
  kQueryCode = 15,
  kQueryFlag = 16,
  kQueryNote = 17,
  kQueryLabel = 18,
  // Slot 19 is the plug-in's own destructor; a host never calls it.
};

// Boolean results are one byte: the host reads AL and nothing more, hence unsigned char.
using AddRefFn = std::int32_t(__stdcall*)(void* self);
using ReleaseFn = unsigned char(__stdcall*)(void* self);
using GetInterfaceFn = void*(__stdcall*)(void* self, std::int32_t number);
using HostStringFn = BSTR(__stdcall*)(void* self);
using GetIdFn = void*(__stdcall*)(void* self, void* record);
using IntegerFn = std::int32_t(__stdcall*)(void* self);
using NotifyFn = void(__stdcall*)(void* self, std::int32_t ignored);
using ImportFn = void(__stdcall*)(void* self, const wchar_t* path, void* sink);
using CheckFormatFn = unsigned char(__stdcall*)(void* self, const char* first, const char* second);
using HostStringOfFn = BSTR(__stdcall*)(void* self, std::int32_t ignored);
using IntegerOfFn = std::int32_t(__stdcall*)(void* self, std::int32_t ignored);
using FlagOfFn = unsigned char(__stdcall*)(void* self, std::int32_t ignored);
using LabelFn = BSTR(__stdcall*)(void* self, std::int32_t ignored_a, std::int32_t ignored_b);

AnySlot SlotAddress(void* object, int slot) {
  const AnySlot* table = *static_cast<const AnySlot* const*>(object);
  return table[slot];
}

template <class Fn>
Fn SlotOf(void* object, int slot) {
  return reinterpret_cast<Fn>(SlotAddress(object, slot));
}

// The count is the 32-bit word right after the table pointer; a host that inspects it (or a
// debugger) finds it there.
std::int32_t CountInObject(const void* object) {
  std::int32_t count;
  std::memcpy(&count, static_cast<const unsigned char*>(object) + 4, sizeof count);
  return count;
}

// A host string the test owns until the end of its scope.
class HostString {
 public:
  explicit HostString(BSTR text) : text_(text) {}
  ~HostString() { SysFreeString(text_); }
  HostString(const HostString&) = delete;
  HostString& operator=(const HostString&) = delete;

  BSTR get() const { return text_; }
  // Read by the length prefix, as a host reads it, not up to a terminating zero.
  std::wstring Value() const { return std::wstring(text_, SysStringLen(text_)); }

 private:
  BSTR text_;
};

// ---------------------------------------------------------------------------------------------
// Stack balance
//
// In stdcall the callee pops its own arguments. A slot whose implementation takes more or fewer
// arguments than the host pushes leaves the host's stack pointer off by the difference; code
// compiled with a frame pointer may hide that until it crashes somewhere else. This thunk pushes
// the arguments, makes the call and reports how far ESP ended up from where a correct callee
// leaves it. The CFI lets an exception thrown by the callee unwind through it.

extern "C" std::uint32_t __cdecl pellim_abi_call_measured(AnySlot function,
                                                          const std::uint32_t* arguments,
                                                          std::uint32_t count,
                                                          std::int32_t* bytes_left);
asm(R"(
    .text
    .globl _pellim_abi_call_measured
_pellim_abi_call_measured:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    .cfi_offset %ebx, -12
    .cfi_offset %esi, -16
    .cfi_offset %edi, -20
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%esi,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %edi, %ecx
    subl %esp, %ecx
    movl %edi, %esp
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    .cfi_def_cfa %esp, 4
    ret
    .cfi_endproc
)");

std::uint32_t Word(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Calls a slot with the object and the given words; returns EAX and the stack imbalance.
struct MeasuredResult {
  std::uint32_t eax;
  std::int32_t bytes_left;
};
MeasuredResult CallMeasured(void* object, int slot, std::vector<std::uint32_t> arguments) {
  arguments.insert(arguments.begin(), Word(object));
  MeasuredResult result{};
  result.eax =
      pellim_abi_call_measured(SlotAddress(object, slot), arguments.data(),
                               static_cast<std::uint32_t>(arguments.size()), &result.bytes_left);
  return result;
}

// ---------------------------------------------------------------------------------------------
// The plug-in object, created and released through the table

class PluginTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module_.handle(), nullptr) << "LoadLibraryW failed: " << GetLastError();
    FactoryFn factory = FindFactory(module_.handle());
    ASSERT_NE(factory, nullptr);
    plugin_ = factory();
    ASSERT_NE(plugin_, nullptr);
  }

  void TearDown() override {
    // Give back every reference the test still holds, so the object is destroyed before the
    // module goes.
    for (; plugin_ != nullptr && held_ > 0; --held_) SlotOf<ReleaseFn>(plugin_, kRelease)(plugin_);
  }

  std::int32_t AddRef() {
    ++held_;
    return SlotOf<AddRefFn>(plugin_, kAddRef)(plugin_);
  }
  unsigned char Release() {
    --held_;
    return SlotOf<ReleaseFn>(plugin_, kRelease)(plugin_);
  }

  LoadedModule module_;
  void* plugin_ = nullptr;
  int held_ = 1;
};

TEST_F(PluginTableTest, CountingFollowsAddRefAndReleaseInTheObject) {
  EXPECT_EQ(CountInObject(plugin_), 1) << "the factory hands out one reference";
  EXPECT_EQ(AddRef(), 2);
  EXPECT_EQ(CountInObject(plugin_), 2);
  EXPECT_EQ(AddRef(), 3);
  EXPECT_EQ(CountInObject(plugin_), 3);
  EXPECT_EQ(Release(), 0);
  EXPECT_EQ(CountInObject(plugin_), 2);
  EXPECT_EQ(Release(), 0);
  EXPECT_EQ(CountInObject(plugin_), 1);
  EXPECT_EQ(Release(), 1) << "the last Release destroys the object and says so";
}

TEST_F(PluginTableTest, FactoryMakesIndependentObjects) {
  void* other = FindFactory(module_.handle())();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, plugin_);
  EXPECT_EQ(SlotOf<AddRefFn>(other, kAddRef)(other), 2);
  EXPECT_EQ(CountInObject(plugin_), 1);
  EXPECT_EQ(SlotOf<ReleaseFn>(other, kRelease)(other), 0);
  EXPECT_EQ(SlotOf<ReleaseFn>(other, kRelease)(other), 1);
  EXPECT_EQ(CountInObject(plugin_), 1);
}

TEST_F(PluginTableTest, InterfaceQueryGivesTheObjectForZeroToTwoOnly) {
  const auto query = SlotOf<GetInterfaceFn>(plugin_, kGetInterface);
  std::int32_t expected_count = 1;
  for (std::int32_t number : {0, 1, 2}) {
    EXPECT_EQ(query(plugin_, number), plugin_) << number;
    ++held_;
    EXPECT_EQ(CountInObject(plugin_), ++expected_count) << number;
  }
  for (std::int32_t number : {3, -1}) {
    EXPECT_EQ(query(plugin_, number), nullptr) << number;
    EXPECT_EQ(CountInObject(plugin_), expected_count) << number << " must not take a reference";
  }
}

TEST_F(PluginTableTest, TextAnswersAreFreshHostStrings) {
  //   operation        the call through its slot                              text
  const struct {
    const char* operation;
    BSTR (*call)(void*);
    std::wstring_view expected;
  } cases[] = {
      {"GetName", [](void* p) { return SlotOf<HostStringFn>(p, kGetName)(p); }, L"Pellim"},
      {"GetFormatName", [](void* p) { return SlotOf<HostStringFn>(p, kGetFormatName)(p); },
       L"Pellim"},
      {"GetFileFilter", [](void* p) { return SlotOf<HostStringFn>(p, kGetFileFilter)(p); },
       L"*.L;*.T;*.M;*.X"},
      {"QueryText", [](void* p) { return SlotOf<HostStringOfFn>(p, kQueryText)(p, 5); }, L""},
      {"QueryNote", [](void* p) { return SlotOf<HostStringOfFn>(p, kQueryNote)(p, -1); }, L""},
      {"QueryLabel", [](void* p) { return SlotOf<LabelFn>(p, kQueryLabel)(p, 1, 2); }, L""},
  };
  for (const auto& c : cases) {
    HostString first(c.call(plugin_));
    HostString second(c.call(plugin_));
    ASSERT_NE(first.get(), nullptr) << c.operation << ": an empty text is still a string";
    ASSERT_NE(second.get(), nullptr) << c.operation;
    EXPECT_EQ(first.Value(), c.expected) << c.operation;
    EXPECT_EQ(SysStringLen(first.get()), c.expected.size()) << c.operation;
    EXPECT_EQ(SysStringByteLen(first.get()), 2 * c.expected.size()) << c.operation;
    EXPECT_EQ(first.get()[c.expected.size()], L'\0') << c.operation;
    EXPECT_NE(first.get(), second.get()) << c.operation << ": every call makes a new string";
    EXPECT_EQ(second.Value(), c.expected) << c.operation;
  }
  EXPECT_EQ(CountInObject(plugin_), 1) << "host strings take no reference on the object";
}

TEST_F(PluginTableTest, IdentifierFillsExactlyTheCallersSixteenBytes) {
  const unsigned char expected[16] = {0x25, 0x39, 0x73, 0x23, 0x1C, 0xFB, 0xF4, 0x40,
                                      0xBC, 0xDA, 0x41, 0xA1, 0x15, 0x29, 0xA2, 0x7C};
  // Two fillers, so that a stray write cannot hide by happening to write the filler.
  for (unsigned char filler : {0xCC, 0x00}) {
    unsigned char memory[48];
    std::memset(memory, filler, sizeof memory);
    void* record = memory + 16;
    EXPECT_EQ(SlotOf<GetIdFn>(plugin_, kGetId)(plugin_, record), record);
    EXPECT_EQ(std::memcmp(memory + 16, expected, sizeof expected), 0);
    for (int i = 0; i < 48; ++i) {
      if (i >= 16 && i < 32) continue;
      EXPECT_EQ(memory[i], filler) << "byte " << i - 16 << " from the record was written";
    }
  }
}

TEST_F(PluginTableTest, FixedValuesIgnoreTheirArguments) {
  EXPECT_EQ(SlotOf<IntegerFn>(plugin_, kQueryNumber)(plugin_), 1);
  EXPECT_EQ(SlotOf<IntegerFn>(plugin_, kQueryState)(plugin_), 0);
  EXPECT_EQ(SlotOf<IntegerFn>(plugin_, kQueryCount)(plugin_), 0);
  for (std::int32_t argument : {0, 1, -1, 0x7FFFFFFF}) {
    EXPECT_EQ(SlotOf<IntegerOfFn>(plugin_, kQueryCode)(plugin_, argument), -1) << argument;
    EXPECT_EQ(SlotOf<FlagOfFn>(plugin_, kQueryFlag)(plugin_, argument), 0) << argument;
    SlotOf<NotifyFn>(plugin_, kNotifyA)(plugin_, argument);
    SlotOf<NotifyFn>(plugin_, kNotifyB)(plugin_, argument);
  }
  EXPECT_EQ(CountInObject(plugin_), 1) << "the notifications leave the object as it was";
  EXPECT_EQ(SlotOf<IntegerFn>(plugin_, kQueryNumber)(plugin_), 1);
}

TEST_F(PluginTableTest, CheckFormatLooksAtTheFirstCharacterOfEachLine) {
  const auto check = SlotOf<CheckFormatFn>(plugin_, kCheckFormat);
  //   first line      second line     looks like the format
  const struct {
    const char* first;
    const char* second;
    unsigned char expected;
  } cases[] = {
      {"M  AB 1       12,5", "G NAME     1.5", 1},
      {"F", "F", 1},
      {"I", "K", 1},
      {"M", "", 0},
      {"", "M", 0},
      {" M", "M", 0},
      {"m", "M", 0},
      {"M", "g", 0},
      {"X", "M", 0},
      {nullptr, "M", 0},
      {"M", nullptr, 0},
      {nullptr, nullptr, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check(plugin_, c.first, c.second), c.expected)
        << (c.first ? c.first : "(null)") << " / " << (c.second ? c.second : "(null)");
  }
}

TEST_F(PluginTableTest, EverySlotPopsExactlyItsOwnArguments) {
  unsigned char id_record[16];
  enum class After { kNothing, kFreeHostString, kGiveBackReference };
  //   slot            arguments after the object              what the result needs
  const struct {
    int slot;
    std::vector<std::uint32_t> arguments;
    After after;
    bool takes_reference_first;
  } cases[] = {
      {kAddRef, {}, After::kGiveBackReference, false},
      {kRelease, {}, After::kNothing, true},
      {kGetInterface, {0}, After::kGiveBackReference, false},
      {kGetInterface, {3}, After::kNothing, false},
      {kGetName, {}, After::kFreeHostString, false},
      {kGetId, {Word(id_record)}, After::kNothing, false},
      {kQueryNumber, {}, After::kNothing, false},
      {kNotifyA, {7}, After::kNothing, false},
      {kNotifyB, {7}, After::kNothing, false},
      {kQueryState, {}, After::kNothing, false},
      {kGetFileFilter, {}, After::kFreeHostString, false},
      {kGetFormatName, {}, After::kFreeHostString, false},
      // Import (slot 11) is measured where it imports a real file, below.
      {kCheckFormat, {Word("M"), Word("G")}, After::kNothing, false},
      {kQueryCount, {}, After::kNothing, false},
      {kQueryText, {7}, After::kFreeHostString, false},
      {kQueryCode, {7}, After::kNothing, false},
      {kQueryFlag, {7}, After::kNothing, false},
      {kQueryNote, {7}, After::kFreeHostString, false},
      {kQueryLabel, {7, 8}, After::kFreeHostString, false},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 1000; ++round) {
      if (c.takes_reference_first) SlotOf<AddRefFn>(plugin_, kAddRef)(plugin_);
      const MeasuredResult result = CallMeasured(plugin_, c.slot, c.arguments);
      if (c.after == After::kFreeHostString) {
        SysFreeString(reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(result.eax)));
      } else if (c.after == After::kGiveBackReference) {
        SlotOf<ReleaseFn>(plugin_, kRelease)(plugin_);
      }
      if (result.bytes_left != 0) {
        ADD_FAILURE() << "slot " << c.slot << " left ESP off by " << result.bytes_left
                      << " bytes with " << c.arguments.size() << " argument(s) after the object";
        break;
      }
    }
    EXPECT_EQ(CountInObject(plugin_), 1) << "slot " << c.slot;
  }
}

// ---------------------------------------------------------------------------------------------
// A host's sink: a structure whose first member points to a table of thirteen stdcall
// operations, each taking the sink first. Every call becomes a short text event.

class RecordingSink;

struct RawSink;
struct SinkTable {
  void(__stdcall* SetSize)(RawSink*, std::int32_t);
  void(__stdcall* SetPosition)(RawSink*, std::int32_t);
  void(__stdcall* Finish)(RawSink*);
  // A one-byte boolean: the plug-in must read AL alone. The host's compiler leaves whatever it
  // likes in the rest of EAX, and so does this sink, on purpose.
  std::uint32_t(__stdcall* CanContinue)(RawSink*);
  void(__stdcall* SetSourceName)(RawSink*, const char*);
  void(__stdcall* SetMode)(RawSink*, std::int32_t);
  void(__stdcall* BeginRecord)(RawSink*);
  void(__stdcall* EndRecord)(RawSink*);
  void(__stdcall* SetName)(RawSink*, const char*);
  void(__stdcall* SetValue)(RawSink*, double);
  void(__stdcall* SetValueA)(RawSink*, double);
  void(__stdcall* SetValueB)(RawSink*, double);
  void(__stdcall* SetKind)(RawSink*, std::int32_t);
};
static_assert(sizeof(SinkTable) == 13 * sizeof(void*), "thirteen slots and nothing else");

struct RawSink {
  const SinkTable* table;
  RecordingSink* owner;
};

// What a sink throws on the host's side, to be seen coming back out of Import unchanged.
struct SinkRefusal {
  std::size_t event_number;
};

class RecordingSink {
 public:
  // answers: what CanContinue says, in turn; true once they run out. throw_at: the number of
  // the event (from 1) whose call throws SinkRefusal after being recorded, 0 for none.
  explicit RecordingSink(std::vector<bool> answers = {}, std::size_t throw_at = 0)
      : answers_(std::move(answers)), throw_at_(throw_at) {}
  RecordingSink(const RecordingSink&) = delete;
  RecordingSink& operator=(const RecordingSink&) = delete;

  void* host_pointer() { return &raw_; }
  const std::vector<std::string>& events() const { return events_; }

 private:
  static constexpr std::uint32_t kNoiseAboveTheByte = 0xA5A5A500u;

  static RecordingSink& Of(RawSink* raw) { return *raw->owner; }

  void Record(std::string event) {
    events_.push_back(std::move(event));
    if (events_.size() == throw_at_) throw SinkRefusal{throw_at_};
  }
  static std::string Number(const char* operation, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.17g", operation, value);
    return text;
  }
  static std::string Text(const char* operation, const char* value) {
    return std::string(operation) + (value ? " \"" + std::string(value) + "\"" : " (null)");
  }

  static void __stdcall SetSize(RawSink* s, std::int32_t v) {
    Of(s).Record("SetSize " + std::to_string(v));
  }
  static void __stdcall SetPosition(RawSink* s, std::int32_t v) {
    Of(s).Record("SetPosition " + std::to_string(v));
  }
  static void __stdcall Finish(RawSink* s) { Of(s).Record("Finish"); }
  static std::uint32_t __stdcall CanContinue(RawSink* s) {
    RecordingSink& sink = Of(s);
    const bool answer = sink.asked_ < sink.answers_.size() ? sink.answers_[sink.asked_] : true;
    ++sink.asked_;
    sink.Record(answer ? "CanContinue" : "CanContinue -> false");
    return kNoiseAboveTheByte | (answer ? 1u : 0u);
  }
  static void __stdcall SetSourceName(RawSink* s, const char* v) {
    Of(s).Record(Text("SetSourceName", v));
  }
  static void __stdcall SetMode(RawSink* s, std::int32_t v) {
    Of(s).Record("SetMode " + std::to_string(v));
  }
  static void __stdcall BeginRecord(RawSink* s) { Of(s).Record("BeginRecord"); }
  static void __stdcall EndRecord(RawSink* s) { Of(s).Record("EndRecord"); }
  static void __stdcall SetName(RawSink* s, const char* v) { Of(s).Record(Text("SetName", v)); }
  static void __stdcall SetValue(RawSink* s, double v) { Of(s).Record(Number("SetValue", v)); }
  static void __stdcall SetValueA(RawSink* s, double v) { Of(s).Record(Number("SetValueA", v)); }
  static void __stdcall SetValueB(RawSink* s, double v) { Of(s).Record(Number("SetValueB", v)); }
  static void __stdcall SetKind(RawSink* s, std::int32_t v) {
    Of(s).Record("SetKind " + std::to_string(v));
  }

  static constexpr SinkTable kTable = {
      SetSize,   SetPosition, Finish,   CanContinue, SetSourceName, SetMode, BeginRecord,
      EndRecord, SetName,     SetValue, SetValueA,   SetValueB,     SetKind,
  };

  RawSink raw_{&kTable, this};
  std::vector<std::string> events_;
  std::vector<bool> answers_;
  std::size_t asked_ = 0;
  std::size_t throw_at_;
};

// Data files of the test, in a folder of this process alone: ctest runs the cases of one program
// side by side in several processes.
class ScratchFolder {
 public:
  ScratchFolder()
      : folder_(std::filesystem::temp_directory_path() /
                ("pellim-abi-" + std::to_string(GetCurrentProcessId()))) {
    std::filesystem::create_directories(folder_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::wstring PathOf(const std::wstring& name) const { return (folder_ / name).wstring(); }

  // Writes the bytes as they stand: the CR LF pairs of a data file reach the disk unchanged.
  std::wstring Write(const std::wstring& name, std::string_view bytes) const {
    std::ofstream file(folder_ / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return PathOf(name);
  }

 private:
  std::filesystem::path folder_;
};

// Names the exception being handled, for a failure message.
std::string CurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
  } catch (const ATL::CAtlException& e) {
    char text[48];
    std::snprintf(text, sizeof text, "ATL::CAtlException 0x%08X", static_cast<unsigned>(e.m_hr));
    return text;
  } catch (...) {
    return "an exception of unknown type";
  }
}

class ImportThroughTableTest : public PluginTableTest {
 protected:
  void Import(const wchar_t* path, RecordingSink& sink) {
    SlotOf<ImportFn>(plugin_, kImport)(plugin_, path, sink.host_pointer());
  }
  // Runs an import that must throw E; check looks at the exception while it is alive (its
  // type's code lives in the module). Any other outcome fails with what happened instead.
  template <class E, class Check>
  void ExpectImportThrows(const wchar_t* path, void* sink, Check check) {
    try {
      Plugin::CallPlugin([&] { SlotOf<ImportFn>(plugin_, kImport)(plugin_, path, sink); });
      ADD_FAILURE() << "Import returned; expected " << typeid(E).name();
    } catch (const E& e) {
      check(e);
    } catch (...) {
      ADD_FAILURE() << "expected " << typeid(E).name() << ", caught " << CurrentException();
    }
  }

  ScratchFolder folder_;
};

// The calls every import makes before its first line.
std::vector<std::string> Announcement(std::int32_t size, const std::string& base_name) {
  return {"SetSize " + std::to_string(size), "SetSourceName \"" + base_name + "\"", "SetMode 0"};
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ImportThroughTableTest, SampleFileReachesEverySinkSlotInOrder) {
  // Two records that between them use all thirteen operations of the sink. After CR LF -> LF
  // the lines are 18 + 1 and 24 + 1 bytes long.
  const std::wstring path =
      folder_.Write(L"abi_sample.M", "M  AB 1       12,5\r\nG NAME     1.5       2.5\r\n");
  RecordingSink sink;
  const MeasuredResult result =
      CallMeasured(plugin_, kImport, {Word(path.c_str()), Word(sink.host_pointer())});
  EXPECT_EQ(result.bytes_left, 0) << "Import must pop the object, the path and the sink";
  EXPECT_THAT(sink.events(),
              ElementsAreArray(Joined({
                  Announcement(44, "abi_sample"),
                  {"CanContinue", "SetPosition 19", "BeginRecord", "SetName \"\"",  //
                   "SetName \"AB 1\"", "SetValue 12.5", "EndRecord"},
                  {"CanContinue", "SetPosition 44", "BeginRecord", "SetName \"\"",  //
                   "BeginRecord", "SetName \"NAME\"", "SetValueB 2.5", "SetValueA 1.5", "SetKind 1",
                   "EndRecord"},
                  {"Finish"},
              })));
  EXPECT_EQ(CountInObject(plugin_), 1) << "an import takes no reference on the object";
}

TEST_F(ImportThroughTableTest, CanContinueIsReadFromItsLowByteOnly) {
  const std::wstring path = folder_.Write(L"two_lines.M", "M  AB 1       12,5\nF\n");
  const std::vector<std::string> first_line = {"CanContinue",  "SetPosition 19",   "BeginRecord",
                                               "SetName \"\"", "SetName \"AB 1\"", "SetValue 12.5",
                                               "EndRecord"};
  //   CanContinue's answers   calls after the announcement
  const struct {
    std::vector<bool> answers;
    std::vector<std::string> lines;
  } cases[] = {
      {{false}, {"CanContinue -> false"}},
      {{true, false}, Joined({first_line, {"CanContinue -> false"}})},
  };
  for (const auto& c : cases) {
    RecordingSink sink(c.answers);
    Import(path.c_str(), sink);
    EXPECT_THAT(sink.events(),
                ElementsAreArray(Joined({Announcement(21, "two_lines"), c.lines, {"Finish"}})))
        << "after " << c.answers.size() << " answer(s)";
  }
}

TEST_F(ImportThroughTableTest, ShortLineThrowsOutOfRangeAndLeavesTheEarlierCallsStanding) {
  const std::wstring path = folder_.Write(L"short.M", "M AB\r\n");
  RecordingSink sink;
  ExpectImportThrows<std::out_of_range>(
      path.c_str(), sink.host_pointer(), [](const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "line 1: the line is too short for its record (M needs 7 characters, G, I "
                     "and K need 18)");
      });
  EXPECT_THAT(sink.events(),
              ElementsAreArray(Joined({
                  Announcement(5, "short"),
                  {"CanContinue", "SetPosition 5", "BeginRecord", "SetName \"\"", "SetName \"AB\""},
              })))
      << "no value, no EndRecord and no Finish after the failure";
}

TEST_F(ImportThroughTableTest, PathOutsideCodePage1251ThrowsRuntimeErrorBeforeAnySinkCall) {
  // The file exists, so the failure can only come from narrowing the path.
  const std::wstring path = folder_.Write(L"\u4E2D.M", "M  AB 1       12,5\n");
  RecordingSink sink;
  ExpectImportThrows<std::runtime_error>(
      path.c_str(), sink.host_pointer(), [](const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot convert wstring to string. Locale: Russian");
      });
  EXPECT_THAT(sink.events(), IsEmpty());
}

TEST_F(ImportThroughTableTest, OverlongFileNameThrowsAtlExceptionWithInvalidArg) {
  // 300 characters before the extension do not fit the 256-byte name buffer.
  const std::wstring path = folder_.PathOf(std::wstring(300, L'n') + L".M");
  RecordingSink sink;
  ExpectImportThrows<ATL::CAtlException>(
      path.c_str(), sink.host_pointer(), [](const ATL::CAtlException& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.m_hr), 0x80070057u);
      });
  EXPECT_THAT(sink.events(), IsEmpty());
}

TEST_F(ImportThroughTableTest, MissingFileThrowsRuntimeErrorWithTheCauseBeforeAnySinkCall) {
  const std::wstring path = folder_.PathOf(L"absent.M");
  RecordingSink sink;
  // The module's std::system_error reaches a host as std::runtime_error: the error category a
  // system_error refers to belongs to the module's runtime. The cause stays in the text.
  ExpectImportThrows<std::runtime_error>(
      path.c_str(), sink.host_pointer(), [](const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot open the data file: No such file or directory");
        EXPECT_EQ(dynamic_cast<const std::system_error*>(&e), nullptr);
      });
  EXPECT_THAT(sink.events(), IsEmpty());
}

TEST_F(ImportThroughTableTest, NullPathOrSinkThrowsInvalidArgument) {
  const std::wstring path = folder_.Write(L"present.M", "M  AB 1       12,5\n");
  RecordingSink sink;
  ExpectImportThrows<std::invalid_argument>(
      nullptr, sink.host_pointer(),
      [](const std::invalid_argument& e) { EXPECT_STREQ(e.what(), "Import: the path is null"); });
  ExpectImportThrows<std::invalid_argument>(
      path.c_str(), nullptr,
      [](const std::invalid_argument& e) { EXPECT_STREQ(e.what(), "Import: the sink is null"); });
  EXPECT_THAT(sink.events(), IsEmpty());
}

TEST_F(ImportThroughTableTest, ExceptionFromTheSinkComesBackUnchanged) {
  const std::wstring path =
      folder_.Write(L"refused.M", "M  AB 1       12,5\nG NAME     1.5       2.5\n");
  // Event 12 is the second line's SetPosition: the exception leaves the host's sink, crosses
  // the module's frames and must reach the host as the host's own type.
  RecordingSink sink({}, 12);
  ExpectImportThrows<SinkRefusal>(path.c_str(), sink.host_pointer(),
                                  [](const SinkRefusal& e) { EXPECT_EQ(e.event_number, 12u); });
  ASSERT_EQ(sink.events().size(), 12u);
  EXPECT_EQ(sink.events().back(), "SetPosition 44");
}

// ---------------------------------------------------------------------------------------------
// The module's headers and version record

const IMAGE_NT_HEADERS32& NtHeaders(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
}

template <class T>
const T* AtRva(HMODULE module, DWORD rva) {
  return reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(module) + rva);
}

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(ModuleHeadersTest, ExportTableNamesTheModuleAndOnlyTheFactory) {
  LoadedModule module;
  ASSERT_NE(module.handle(), nullptr);
  const IMAGE_NT_HEADERS32& nt = NtHeaders(module.handle());
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  const IMAGE_DATA_DIRECTORY& entry = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  ASSERT_NE(entry.VirtualAddress, 0u);
  const auto* exports = AtRva<IMAGE_EXPORT_DIRECTORY>(module.handle(), entry.VirtualAddress);

  EXPECT_STREQ(AtRva<char>(module.handle(), exports->Name), "Pellim.dll");
  ASSERT_EQ(exports->NumberOfNames, 1u);
  EXPECT_EQ(exports->NumberOfFunctions, 1u) << "no export by ordinal alone either";
  const DWORD name_rva = AtRva<DWORD>(module.handle(), exports->AddressOfNames)[0];
  EXPECT_STREQ(AtRva<char>(module.handle(), name_rva), "CreatePluginOblen");

  const WORD ordinal = AtRva<WORD>(module.handle(), exports->AddressOfNameOrdinals)[0];
  const DWORD function_rva = AtRva<DWORD>(module.handle(), exports->AddressOfFunctions)[ordinal];
  EXPECT_EQ(reinterpret_cast<const void*>(AtRva<unsigned char>(module.handle(), function_rva)),
            reinterpret_cast<const void*>(FindFactory(module.handle())));
}

std::vector<std::string> ImportedDlls(HMODULE module) {
  const IMAGE_NT_HEADERS32& nt = NtHeaders(module);
  std::vector<std::string> imported;
  const IMAGE_DATA_DIRECTORY& entry = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  EXPECT_NE(entry.VirtualAddress, 0u);
  if (entry.VirtualAddress == 0) return imported;
  for (const auto* d = AtRva<IMAGE_IMPORT_DESCRIPTOR>(module, entry.VirtualAddress); d->Name != 0;
       ++d) {
    imported.push_back(Lowercase(AtRva<char>(module, d->Name)));
  }
  EXPECT_EQ(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].VirtualAddress, 0u)
      << "no DLL may come in by delayed import";
  return imported;
}

const std::vector<std::string> kSystemDlls = {"kernel32.dll", "msvcrt.dll",   "oleaut32.dll",
                                              "user32.dll",   "advapi32.dll", "ole32.dll",
                                              "ntdll.dll"};

void ExpectImportsOnly(HMODULE module, const char* name, std::vector<std::string> allowed) {
  for (const std::string& imported : ImportedDlls(module)) {
    EXPECT_THAT(allowed, ::testing::Contains(imported)) << name << " imports " << imported;
  }
}

TEST(ModuleHeadersTest, TheModuleAndItsSelfContainedCoreImportOnlySystemDlls) {
  // What the host loads must load from any folder, so it imports nothing that Windows would look
  // for beside the host's program instead of beside the plug-in; so must the core a process
  // without libgcc_s_dw2-1.dll gets. Mapped without its imports resolved, it runs no code.
  LoadedModule module;
  ASSERT_NE(module.handle(), nullptr);
  ExpectImportsOnly(module.handle(), "Pellim.dll", kSystemDlls);
  const std::wstring core_path =
      PluginPath().substr(0, PluginPath().find_last_of(L"\\/") + 1) + L"PellimCore.dll";
  const HMODULE core = LoadLibraryExW(core_path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(core, nullptr) << GetLastError();
  ExpectImportsOnly(core, "PellimCore.dll", kSystemDlls);
  FreeLibrary(core);
}

TEST(ModuleHeadersTest, InAProcessWithTheSharedLibgccTheCoreSharesIt) {
  // This program imports libgcc_s_dw2-1.dll. libgcc must be the one shared copy of the process,
  // or an exception thrown inside the core ends in std::terminate; a libstdc++ or winpthread DLL
  // would be one more thing for the host to ship and to match.
  ASSERT_NE(GetModuleHandleW(L"libgcc_s_dw2-1.dll"), nullptr);
  LoadedModule module;
  ASSERT_NE(module.handle(), nullptr);
  void* const object = Plugin::CallPlugin([&] { return FindFactory(module.handle())(); });
  const HMODULE core = GetModuleHandleW(L"PellimCoreSharedLibgcc.core");
  SlotOf<ReleaseFn>(object, kRelease)(object);
  ASSERT_NE(core, nullptr) << "the plug-in object comes from no PellimCoreSharedLibgcc.core";
  EXPECT_THAT(ImportedDlls(core), ::testing::Contains("libgcc_s_dw2-1.dll"));
  std::vector<std::string> allowed = kSystemDlls;
  allowed.push_back("libgcc_s_dw2-1.dll");
  ExpectImportsOnly(core, "PellimCoreSharedLibgcc.core", allowed);
}

TEST(ModuleHeadersTest, LetsTheModulesOwnExceptionHandlersRun) {
  // The module calls every sink operation under an exception handler of its own. Windows runs
  // such a handler only when the image does not say it has none (NO_SEH) and, if the image
  // lists its handlers in a SafeSEH table, only when it is listed there.
  LoadedModule module;
  ASSERT_NE(module.handle(), nullptr);
  const IMAGE_NT_HEADERS32& nt = NtHeaders(module.handle());
  EXPECT_EQ(nt.OptionalHeader.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH, 0);
  const IMAGE_DATA_DIRECTORY& entry =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
  if (entry.VirtualAddress != 0) {
    const auto* config =
        AtRva<IMAGE_LOAD_CONFIG_DIRECTORY32>(module.handle(), entry.VirtualAddress);
    if (config->Size > offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerCount)) {
      EXPECT_EQ(config->SEHandlerCount, 0u) << "a SafeSEH table that would refuse the handlers";
    }
  }
}

// The version record of the module file, as a host's file dialog reads it.
class VersionRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version record: " << GetLastError();
    record_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, record_.data()));
  }

  // The value and the length VerQueryValueW reports, or nothing when the query fails.
  bool Query(const std::wstring& block, void** value, UINT* length) {
    return VerQueryValueW(record_.data(), block.c_str(), value, length) != 0;
  }

  std::wstring path_ = PluginPath();
  std::vector<unsigned char> record_;
};

TEST_F(VersionRecordTest, FixedPartSaysOnePointZeroPointSixPointZero) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(Query(L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, value, sizeof info);
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info.dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(info.dwFileVersionLS, 0x00060000u);
  EXPECT_EQ(info.dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(info.dwProductVersionLS, 0x00060000u);
  EXPECT_EQ(info.dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionRecordTest, TranslationIsRussianInUnicode) {
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(Query(L"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u) << "exactly one language";
  WORD translation[2];
  std::memcpy(translation, value, sizeof translation);
  EXPECT_EQ(translation[0], 0x0419) << "Russian";
  EXPECT_EQ(translation[1], 1200) << "UTF-16";
}

TEST_F(VersionRecordTest, TextFieldsAreExactTrailingBlanksIncluded) {
  //   field                 text
  const struct {
    const wchar_t* field;
    std::wstring_view expected;
  } cases[] = {
      {L"FileVersion", L"1.00.0006"},
      {L"ProductVersion", L"1.00.0006"},
      {L"FileDescription", L"Модуль импорта данных Pellim "},
      {L"InternalName", L"Pellim "},
      {L"OriginalFilename", L"Pellim.DLL"},
  };
  for (const auto& c : cases) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring block = std::wstring(L"\\StringFileInfo\\041904B0\\") + c.field;
    if (!Query(block, &value, &length)) {
      ADD_FAILURE() << "no field " << std::filesystem::path(c.field).string();
      continue;
    }
    const std::wstring text(static_cast<const wchar_t*>(value));
    EXPECT_EQ(text, c.expected) << std::filesystem::path(c.field).string();
    EXPECT_EQ(text.size(), c.expected.size()) << std::filesystem::path(c.field).string();
  }
}

// ---------------------------------------------------------------------------------------------
// Loading and unloading

TEST(ModuleLoadTest, LoadsTwiceAsOneModuleAndUnloadsCleanly) {
  const std::wstring path = PluginPath();
  ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "another load is still around";

  for (int cycle = 0; cycle < 2; ++cycle) {
    const HMODULE first = LoadLibraryW(path.c_str());
    ASSERT_NE(first, nullptr) << "cycle " << cycle << ": " << GetLastError();
    const HMODULE second = LoadLibraryW(path.c_str());
    EXPECT_EQ(second, first) << "a second load gives the module already there";

    // Use the module between the loads and the unloads, as a host does.
    void* plugin = FindFactory(first)();
    ASSERT_NE(plugin, nullptr);
    HostString name(SlotOf<HostStringFn>(plugin, kGetName)(plugin));
    EXPECT_EQ(name.Value(), L"Pellim");
    EXPECT_EQ(SlotOf<ReleaseFn>(plugin, kRelease)(plugin), 1);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), first) << "one load still holds it";
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the last FreeLibrary unloads it";
  }
}

}  // namespace
