// The exceptions at the boundary of Pellim.dll on 32-bit Windows, where a host built with the
// platform's own compiler catches only that compiler's exceptions. This program is built with
// MinGW, so it sees them as every MinGW host does, through Plugin::CallPlugin; and its sinks
// play both kinds of host: one throws GCC exceptions, the other raises exceptions of the
// platform's compiler with records of its own, as such a host's sink does.

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>

#include "abi/call_plugin.h"
#include "abi/msvc_exception_records.h"
#include "describe_exception.h"
#include "host/plugin_module.h"
#include "platform/atl_exception.h"
#include "plugin/boundary.h"

namespace {

// ---------------------------------------------------------------------------------------------
// What a failure inside a slot becomes on the way out and back in

// Runs a slot's body that throws, as the plug-in runs it, and catches what arrives as Expected,
// of exactly that type, with the text expected.
template <class Expected, class Body>
void ExpectArrivesAs(const char* row, Body body, const char* expected_what) {
  try {
    Plugin::CallPlugin([&] { Plugin::Boundary(body); });
    ADD_FAILURE() << row << ": nothing thrown";
  } catch (const Expected& e) {
    EXPECT_EQ(typeid(e), typeid(Expected)) << row << ": " << typeid(e).name();
    EXPECT_STREQ(e.what(), expected_what) << row;
  } catch (...) {
    ADD_FAILURE() << row << ": caught " << CaughtDescription();
  }
}

struct OwnFailure : std::exception {
  const char* what() const noexcept override { return "a failure of our own"; }
};

TEST(ExceptionBoundaryTest, EachStandardFailureArrivesAsItsTypeWithItsText) {
  const std::string short_line =
      "line 4: the line is too short for its record (M needs 7 characters, G, I and K need 18)";
  ExpectArrivesAs<std::out_of_range>(
      "out_of_range", [&] { throw std::out_of_range(short_line); }, short_line.c_str());
  ExpectArrivesAs<std::invalid_argument>(
      "invalid_argument", [] { throw std::invalid_argument("Import: the path is null"); },
      "Import: the path is null");
  ExpectArrivesAs<std::length_error>(
      "length_error", [] { throw std::length_error("too long"); }, "too long");
  ExpectArrivesAs<std::logic_error>(
      "another logic_error", [] { throw std::domain_error("a domain error"); }, "a domain error");
  ExpectArrivesAs<std::runtime_error>(
      "runtime_error",
      [] { throw std::runtime_error("Cannot convert wstring to string. Locale: Russian"); },
      "Cannot convert wstring to string. Locale: Russian");
  const std::string cannot_open =
      "cannot open the data file: " + std::generic_category().message(ENOENT);
  ExpectArrivesAs<std::runtime_error>(
      "system_error",
      [] { throw std::system_error(ENOENT, std::generic_category(), "cannot open the data file"); },
      cannot_open.c_str());
  ExpectArrivesAs<std::runtime_error>(
      "another runtime_error", [] { throw std::overflow_error("an overflow"); }, "an overflow");
  ExpectArrivesAs<std::bad_alloc>(
      "bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc");
  ExpectArrivesAs<Plugin::ForeignException>(
      "another std::exception", [] { throw OwnFailure(); }, "a failure of our own");
  ExpectArrivesAs<Plugin::ForeignException>(
      "no std::exception", [] { throw 42; }, "an exception of a type that is no std::exception");
}

TEST(ExceptionBoundaryTest, AtlExceptionArrivesWithItsStatus) {
  for (const HRESULT hr : {E_INVALIDARG, E_OUTOFMEMORY, static_cast<HRESULT>(0x8000FFFFu)}) {
    try {
      Plugin::CallPlugin([&] { Plugin::Boundary([&] { throw ATL::CAtlException(hr); }); });
      ADD_FAILURE() << "nothing thrown";
    } catch (const ATL::CAtlException& e) {
      EXPECT_EQ(e.m_hr, hr);
    } catch (...) {
      ADD_FAILURE() << "caught " << CaughtDescription();
    }
  }
}

TEST(ExceptionBoundaryTest, ResultsPassAndTheExceptionChainStaysWhereItWas) {
  EXPECT_EQ(Plugin::CallPlugin([] { return Plugin::Boundary([] { return 7; }); }), 7);
  void* before = nullptr;
  asm volatile("movl %%fs:0, %0" : "=r"(before));
  for (int round = 0; round < 1000; ++round) {
    try {
      Plugin::CallPlugin([] { Plugin::Boundary([] { throw std::out_of_range("x"); }); });
    } catch (const std::out_of_range&) {
    }
  }
  void* after = nullptr;
  asm volatile("movl %%fs:0, %0" : "=r"(after));
  EXPECT_EQ(after, before);
}

// ---------------------------------------------------------------------------------------------
// A host's own exceptions from its sink, through the module

void* ExceptionChainHead() {
  void* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// The exception a host built with the platform's compiler throws: a class of its own derived
// from std::runtime_error, whose text lives in the object, so every copy has its own. Every
// object made is counted until it is destroyed.
struct HostRefusal {
  const void* const* vtable;
  const char* what;
  bool do_free;
  char text[48];
};

int g_live_refusals = 0;

PELLIM_THISCALL_BEGIN
void PELLIM_THISCALL DestroyRefusal(void*) { --g_live_refusals; }
void* PELLIM_THISCALL DeleteRefusal(void* self, unsigned) {
  DestroyRefusal(self);
  return self;
}
const char* PELLIM_THISCALL RefusalWhat(const void* self) {
  return static_cast<const HostRefusal*>(self)->what;
}
void* PELLIM_THISCALL CopyRefusal(void* self, const void* source) {
  auto& copy = *static_cast<HostRefusal*>(self);
  std::memcpy(&copy, source, sizeof copy);
  copy.what = copy.text;
  ++g_live_refusals;
  return self;
}
PELLIM_THISCALL_END

const void* const kRefusalTable[2] = {reinterpret_cast<const void*>(&DeleteRefusal),
                                      reinterpret_cast<const void*>(&RefusalWhat)};

struct NamedType {
  Plugin::Msvc::TypeDescriptorHead head;
  char name[32];
};
NamedType g_refusal_name = {{nullptr, nullptr}, ".?AVHostRefusal@@"};
NamedType g_runtime_error_name = {{nullptr, nullptr}, ".?AVruntime_error@std@@"};
NamedType g_exception_name = {{nullptr, nullptr}, ".?AVexception@std@@"};

const Plugin::Msvc::CatchableType kRefusalTypes[3] = {
    {0,
     &g_refusal_name.head,
     {0, -1, 0},
     sizeof(HostRefusal),
     reinterpret_cast<const void*>(&CopyRefusal)},
    {0,
     &g_runtime_error_name.head,
     {0, -1, 0},
     sizeof(HostRefusal),
     reinterpret_cast<const void*>(&CopyRefusal)},
    {0,
     &g_exception_name.head,
     {0, -1, 0},
     sizeof(HostRefusal),
     reinterpret_cast<const void*>(&CopyRefusal)},
};
const struct {
  Plugin::Msvc::CatchableTypeArrayHead head;
  const Plugin::Msvc::CatchableType* types[3];
} kRefusalArray = {{3}, {&kRefusalTypes[0], &kRefusalTypes[1], &kRefusalTypes[2]}};
const Plugin::Msvc::ThrowInfo kRefusalInfo = {0, reinterpret_cast<const void*>(&DestroyRefusal),
                                              nullptr, &kRefusalArray.head};

// As the platform's compiler throws: the object in the throwing frame, nothing else there.
[[noreturn]] __attribute__((noinline)) void RaiseRefusal(int call) {
  HostRefusal refusal{kRefusalTable, nullptr, false, {}};
  std::snprintf(refusal.text, sizeof refusal.text, "the host refuses call %d", call);
  refusal.what = refusal.text;
  ++g_live_refusals;
  Plugin::Msvc::Raise(Plugin::Msvc::kMagic, &refusal, &kRefusalInfo);
}

// The same class as a host's runtime would see it if its objects were too large to copy: no
// memory can be had for a copy, so the module cannot take the exception over.
const Plugin::Msvc::CatchableType kHugeRefusalType = {
    0, &g_refusal_name.head, {0, -1, 0}, 0x7FFFFFF0, reinterpret_cast<const void*>(&CopyRefusal)};
const struct {
  Plugin::Msvc::CatchableTypeArrayHead head;
  const Plugin::Msvc::CatchableType* types[1];
} kHugeRefusalArray = {{1}, {&kHugeRefusalType}};
const Plugin::Msvc::ThrowInfo kHugeRefusalInfo = {0, reinterpret_cast<const void*>(&DestroyRefusal),
                                                  nullptr, &kHugeRefusalArray.head};

[[noreturn]] __attribute__((noinline)) void RaiseHugeRefusal() {
  HostRefusal refusal{kRefusalTable, nullptr, false, {}};
  refusal.what = refusal.text;
  ++g_live_refusals;
  Plugin::Msvc::Raise(Plugin::Msvc::kMagic, &refusal, &kHugeRefusalInfo);
}

struct GccRefusal {
  int call;
};

enum class HostKind { kNone, kGcc, kPlatform, kPlatformTooLargeToCopy };

// Counts its calls and refuses the refuse_at-th, in the way of the host it plays.
class RefusingSink : public IImportSink {
 public:
  RefusingSink(HostKind kind, int refuse_at) : kind_(kind), refuse_at_(refuse_at) {}
  int calls() const { return calls_; }
  bool finished() const { return finished_; }

  void PELLIM_CALL SetSize(std::int32_t) override { Call(); }
  void PELLIM_CALL SetPosition(std::int32_t) override { Call(); }
  void PELLIM_CALL Finish() override {
    Call();
    finished_ = true;
  }
  bool PELLIM_CALL CanContinue() override {
    Call();
    return true;
  }
  void PELLIM_CALL SetSourceName(const char*) override { Call(); }
  void PELLIM_CALL SetMode(std::int32_t) override { Call(); }
  void PELLIM_CALL BeginRecord() override { Call(); }
  void PELLIM_CALL EndRecord() override { Call(); }
  void PELLIM_CALL SetName(const char*) override { Call(); }
  void PELLIM_CALL SetValue(double) override { Call(); }
  void PELLIM_CALL SetValueA(double) override { Call(); }
  void PELLIM_CALL SetValueB(double) override { Call(); }
  void PELLIM_CALL SetKind(std::int32_t) override { Call(); }

 private:
  void Call() {
    if (++calls_ != refuse_at_) return;
    if (kind_ == HostKind::kGcc) throw GccRefusal{calls_};
    if (kind_ == HostKind::kPlatform) RaiseRefusal(calls_);
    if (kind_ == HostKind::kPlatformTooLargeToCopy) RaiseHugeRefusal();
  }

  HostKind kind_;
  int refuse_at_;
  int calls_ = 0;
  bool finished_ = false;
};

class HostSinkExceptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plugin_ = module_.NewObject();
    path_ = (std::filesystem::temp_directory_path() /
             ("pellim-refusal-" + std::to_string(GetCurrentProcessId()) + ".M"))
                .wstring();
  }
  void TearDown() override {
    plugin_->Release();
    DeleteFileW(path_.c_str());
  }

  // Three records of every shape; the plug-in holds the file open while it imports, with
  // sharing that refuses its deletion.
  void WriteDataFile() const {
    std::ofstream(std::filesystem::path(path_), std::ios::binary)
        << "M  AB 1       12,5\nG NAME     1.5       2.5\nK KEY          725    0,001\n";
  }

  Host::PluginModule module_{Host::ModuleBesideProgram()};
  Plugin::IOblenBasedMIP* plugin_ = nullptr;
  std::wstring path_;
};

TEST_F(HostSinkExceptionTest, EveryCallCanRefuseAndTheHostGetsItsOwnExceptionBack) {
  WriteDataFile();
  RefusingSink counting(HostKind::kNone, 0);
  Plugin::CallPlugin([&] { plugin_->Import(path_.c_str(), &counting); });
  ASSERT_TRUE(counting.finished());
  const int calls = counting.calls();
  ASSERT_GT(calls, 20);

  void* const chain = ExceptionChainHead();
  for (HostKind kind : {HostKind::kGcc, HostKind::kPlatform}) {
    for (int k = 1; k <= calls; ++k) {
      const std::string row = std::string(kind == HostKind::kGcc ? "GCC" : "platform") +
                              " host, call " + std::to_string(k);
      WriteDataFile();
      RefusingSink sink(kind, k);
      try {
        Plugin::CallPlugin([&] { plugin_->Import(path_.c_str(), &sink); });
        ADD_FAILURE() << row << ": the import ended without the refusal";
      } catch (const GccRefusal& refusal) {
        EXPECT_EQ(kind, HostKind::kGcc) << row;
        EXPECT_EQ(refusal.call, k) << row;
      } catch (const std::runtime_error& refusal) {
        EXPECT_EQ(kind, HostKind::kPlatform) << row;
        EXPECT_EQ(refusal.what(), "the host refuses call " + std::to_string(k)) << row;
      } catch (...) {
        ADD_FAILURE() << row << ": caught " << CaughtDescription();
      }
      EXPECT_EQ(sink.calls(), k) << row << ": no call after the refusal";
      EXPECT_FALSE(sink.finished()) << row;
      EXPECT_EQ(g_live_refusals, 0) << row << ": every copy of the host's exception destroyed";
      EXPECT_TRUE(DeleteFileW(path_.c_str()))
          << row << ": the data file is still open (" << GetLastError() << ")";
      EXPECT_EQ(ExceptionChainHead(), chain) << row;
    }
  }
}

TEST_F(HostSinkExceptionTest,
       AHostsExceptionWithoutMemoryForItsCopyArrivesAsBadAllocAndLeaksNothing) {
  WriteDataFile();
  const void* const chain = ExceptionChainHead();
  for (const int k : {1, 4, 9, 20}) {
    const std::string row = "call " + std::to_string(k);
    WriteDataFile();
    RefusingSink sink(HostKind::kPlatformTooLargeToCopy, k);
    try {
      Plugin::CallPlugin([&] { plugin_->Import(path_.c_str(), &sink); });
      ADD_FAILURE() << row << ": the import ended without the refusal";
    } catch (const std::bad_alloc&) {
    } catch (...) {
      ADD_FAILURE() << row << ": caught " << CaughtDescription();
    }
    EXPECT_EQ(sink.calls(), k) << row;
    EXPECT_FALSE(sink.finished()) << row;
    EXPECT_EQ(g_live_refusals, 0) << row << ": the host's exception destroyed";
    EXPECT_TRUE(DeleteFileW(path_.c_str()))
        << row << ": the data file is still open (" << GetLastError() << ")";
    EXPECT_EQ(ExceptionChainHead(), chain) << row;
  }
}

// The guard itself, with no frame of the boundary's around it: a host's exception from any sink
// call, however deep in the body, leaves the body's frames behind and comes out of the guard
// with the exception chain already back where it was; the next guard serves the next import.
TEST(GuardedSinkTest, AHostsExceptionLeavesTheChainWhereItWasAndTheGuardFreeForTheNextCall) {
  using Operation = void (*)(IImportSink&);
  const Operation operations[] = {
      [](IImportSink& s) { s.SetSize(1); },
      [](IImportSink& s) { s.SetPosition(2); },
      [](IImportSink& s) { s.Finish(); },
      [](IImportSink& s) { static_cast<void>(s.CanContinue()); },
      [](IImportSink& s) { s.SetSourceName("a"); },
      [](IImportSink& s) { s.SetMode(3); },
      [](IImportSink& s) { s.BeginRecord(); },
      [](IImportSink& s) { s.EndRecord(); },
      [](IImportSink& s) { s.SetName("b"); },
      [](IImportSink& s) { s.SetValue(1.5); },
      [](IImportSink& s) { s.SetValueA(2.5); },
      [](IImportSink& s) { s.SetValueB(3.5); },
      [](IImportSink& s) { s.SetKind(4); },
  };
  void* const chain = ExceptionChainHead();
  for (HostKind kind : {HostKind::kGcc, HostKind::kPlatform}) {
    for (std::size_t k = 0; k < std::size(operations); ++k) {
      const std::string row = std::string(kind == HostKind::kGcc ? "GCC" : "platform") +
                              " host, operation " + std::to_string(k);
      // The sink refuses its third call: two calls return through the guard first.
      RefusingSink sink(kind, 3);
      try {
        Plugin::Detail::GuardSinkCalls(&sink, [&](IImportSink& guarded) {
          for (int call = 0; call < 3; ++call) operations[k](guarded);
          ADD_FAILURE() << row << ": the refused call returned";
        });
        ADD_FAILURE() << row << ": nothing thrown";
      } catch (Plugin::Detail::HostSinkException& e) {
        EXPECT_EQ(ExceptionChainHead(), chain) << row << ": in the catch";
        EXPECT_EQ(e.gcc() != nullptr, kind == HostKind::kGcc) << row;
        Plugin::Detail::HostException taken = e.TakeMsvc();
        EXPECT_EQ(taken.object != nullptr, kind == HostKind::kPlatform) << row;
        Plugin::Detail::DiscardHostException(taken);
      }
      EXPECT_EQ(g_live_refusals, 0) << row;
      EXPECT_EQ(sink.calls(), 3) << row;
      // The sink refuses no later call.
      EXPECT_NO_THROW(Plugin::Detail::GuardSinkCalls(&sink, [&](IImportSink& guarded) {
        operations[k](guarded);
      })) << row;
      EXPECT_EQ(sink.calls(), 4) << row;
      EXPECT_EQ(ExceptionChainHead(), chain) << row;
    }
  }
}

}  // namespace
