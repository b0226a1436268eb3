// The plug-in object through its own class declarations: reference counting, the interface
// query, the fixed answers and the host strings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "abi/call_plugin.h"
#include "host/host_string.h"
#include "plugin/import_plugin.h"

namespace {

using Plugin::IOblenBasedMIP;

using Host::HostString;

// Releases whatever references a test still holds, so a failing test leaks nothing.
struct PluginRef {
  // The factory's own reference; the destructor gives it back after the extras.
  IOblenBasedMIP* plugin = CreatePluginOblen();
  int extra = 0;  // references the test took and did not give back
  // A test raises extra right after each reference it takes. Without that the object would leak,
  // and with one raise too many the last Release would run on a destroyed object.
  ~PluginRef() {
    for (int i = 0; i < extra; ++i) plugin->Release();
    plugin->Release();
  }
};

TEST(PluginObjectTest, CountStartsAtOneAndTheLastReleaseDestroys) {
  IOblenBasedMIP* plugin = CreatePluginOblen();
  EXPECT_EQ(plugin->AddRef(), 2);
  EXPECT_EQ(plugin->AddRef(), 3);
  // The count goes 3, 2, 1 and then 0, so just the third Release may answer true. No PluginRef is
  // used here because the test itself must make the last call.
  EXPECT_FALSE(plugin->Release());
  EXPECT_FALSE(plugin->Release());
  EXPECT_TRUE(plugin->Release());  // a leak or a double free here shows under the sanitizers
}

TEST(PluginObjectTest, FactoryMakesIndependentObjects) {
  PluginRef a, b;
  EXPECT_NE(a.plugin, b.plugin);
  EXPECT_EQ(a.plugin->AddRef(), 2);
  ++a.extra;
  EXPECT_EQ(b.plugin->AddRef(), 2);
  ++b.extra;
}

TEST(PluginObjectTest, InterfaceQueryAnswersZeroToTwoWithTheObjectItself) {
  PluginRef ref;
  // Each answered query hands out a reference as well as the pointer, hence the raise of extra in
  // the same pass.
  for (std::int32_t number : {0, 1, 2}) {
    EXPECT_EQ(ref.plugin->GetInterface(number), static_cast<void*>(ref.plugin)) << number;
    ++ref.extra;
  }
  for (std::int32_t number : {3, -1, 100}) {
    EXPECT_EQ(ref.plugin->GetInterface(number), nullptr) << number;
  }
  // Three references were taken, none by the refused queries.
  EXPECT_EQ(ref.plugin->AddRef(), 5);
  // One reference from the factory, three from the queries and this AddRef make the 5 expected
  // above.
  ++ref.extra;
}

TEST(PluginObjectTest, TextAnswersAreFreshHostStrings) {
  PluginRef ref;
  // The lambdas capture nothing, so they convert to the plain function pointer in call, and one
  // loop can check answers whose methods take different arguments.
  struct Case {
    const char* operation;
    BSTR (*call)(IOblenBasedMIP*);
    std::wstring expected;
  };
  const Case cases[] = {
      {"GetName", [](IOblenBasedMIP* p) { return p->GetName(); }, L"Pellim"},
      {"GetFormatName", [](IOblenBasedMIP* p) { return p->GetFormatName(); }, L"Pellim"},
      {"GetFileFilter", [](IOblenBasedMIP* p) { return p->GetFileFilter(); }, L"*.L;*.T;*.M;*.X"},
      {"QueryText", [](IOblenBasedMIP* p) { return p->QueryText(7); }, L""},
      {"QueryNote", [](IOblenBasedMIP* p) { return p->QueryNote(-1); }, L""},
      {"QueryLabel", [](IOblenBasedMIP* p) { return p->QueryLabel(1, 2); }, L""},
  };
  for (const Case& c : cases) {
    // Both strings are held at the same time. If the first were gone before the second was made,
    // the allocator could hand out the same address again and the pointer comparison below would
    // mean nothing.
    HostString first(c.call(ref.plugin));
    HostString second(c.call(ref.plugin));
    // The lines below read through the pointer, so a null ends the test here. It also fixes that
    // an empty answer is a real string of length 0 and not a null.
    ASSERT_NE(first.get(), nullptr) << c.operation;
    EXPECT_EQ(first.Text(), c.expected) << c.operation;
    // The stored length and the terminator are checked apart: for "Pellim" the length is 6 and the
    // element at index 6 is zero.
    EXPECT_EQ(SysStringLen(first.get()), c.expected.size()) << c.operation;
    EXPECT_EQ(first.get()[c.expected.size()], L'\0') << c.operation;
    EXPECT_NE(first.get(), second.get()) << c.operation << ": each call gives a new string";
    EXPECT_EQ(second.Text(), c.expected) << c.operation;
  }
}

TEST(PluginObjectTest, FixedNumbersIgnoreTheirArguments) {
  PluginRef ref;
  IOblenBasedMIP* p = ref.plugin;
  EXPECT_EQ(p->QueryNumber(), 1);
  EXPECT_EQ(p->QueryState(), 0);
  EXPECT_EQ(p->QueryCount(), 0);
  // Zero, a small value, a negative one and the largest 32-bit integer have to get the same
  // answers.
  for (std::int32_t argument : {0, 1, -1, 0x7fffffff}) {
    EXPECT_EQ(p->QueryCode(argument), -1) << argument;
    EXPECT_FALSE(p->QueryFlag(argument)) << argument;
    p->NotifyA(argument);
    p->NotifyB(argument);
  }
  EXPECT_EQ(p->AddRef(), 2) << "the notifications leave the object as it was";
  ++ref.extra;
}

TEST(PluginObjectTest, IdentifierFillsExactlySixteenBytes) {
  PluginRef ref;
  // Eight guard bytes, the sixteen of the record, then eight more guard bytes. The fill value
  // makes a write on either side visible.
  unsigned char memory[32];
  std::memset(memory, 0xEE, sizeof memory);
  GUID* record = reinterpret_cast<GUID*>(memory + 8);
  EXPECT_EQ(ref.plugin->GetId(record), record);
  // Comparing raw bytes rather than the GUID's fields also fixes the layout in memory that the
  // host reads.
  const unsigned char expected[16] = {0x25, 0x39, 0x73, 0x23, 0x1C, 0xFB, 0xF4, 0x40,
                                      0xBC, 0xDA, 0x41, 0xA1, 0x15, 0x29, 0xA2, 0x7C};
  EXPECT_EQ(std::memcmp(memory + 8, expected, 16), 0);
  // The record covers indexes 8 to 23, so these are the guard bytes before and after it.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28, 29, 30, 31}) {
    EXPECT_EQ(memory[i], 0xEE) << "byte " << i << " around the record was touched";
  }
}

// Both lines have to open with an accepted capital letter, so "G abc" with "M xyz" passes although
// the letters differ. A lower-case letter, an empty line or a null pointer on either side gives
// false.
TEST(PluginObjectTest, CheckFormatLooksAtFirstCharactersOnly) {
  PluginRef ref;
  //   first line       second line   looks like the format
  const struct {
    const char* first;
    const char* second;
    bool expected;
  } cases[] = {
      {"G abc", "M xyz", true},  {"F", "F", true},   {"K", "I", true},      {"M", "", false},
      {"", "M", false},          {" M", "M", false}, {"m", "M", false},     {"M", "g", false},
      {"X", "M", false},         {"1", "G", false},  {nullptr, "M", false}, {"M", nullptr, false},
      {nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ref.plugin->CheckFormat(c.first, c.second), c.expected)
        << (c.first ? c.first : "(null)") << " / " << (c.second ? c.second : "(null)");
  }
}

TEST(PluginObjectTest, ImportRefusesNullArgumentsBeforeTouchingTheSink) {
  PluginRef ref;
  // The expectation holds just for std::invalid_argument or a type derived from it, so the
  // exception must come through CallPlugin with its type kept. The second call passes a path,
  // which leaves the null sink as the one reason to refuse.
  EXPECT_THROW(Plugin::CallPlugin([&] { ref.plugin->Import(nullptr, nullptr); }),
               std::invalid_argument);
  EXPECT_THROW(Plugin::CallPlugin([&] { ref.plugin->Import(L"data.L", nullptr); }),
               std::invalid_argument);
}

// Many threads take and give back references at once; the count must come out exact and
// exactly one Release, the last, must report the destruction.
TEST(PluginObjectConcurrencyTest, CountingFromManyThreadsIsExact) {
  IOblenBasedMIP* plugin = CreatePluginOblen();
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::atomic<int> destroyed_reports{0};
  // Holds the threads back until all are created, so that their loops overlap instead of running
  // one after another.
  std::atomic<bool> start{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads already run.
    threads.emplace_back([&, t] {
      while (!start.load()) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        // Even sums take the reference through AddRef, odd ones through GetInterface, so
        // neighbouring threads mix both ways. i % 3 stays within the numbers that are answered
        // with the object.
        if ((i + t) % 2 == 0) {
          plugin->AddRef();
        } else {
          EXPECT_EQ(plugin->GetInterface(i % 3), static_cast<void*>(plugin));
        }
        // The factory's reference is held until the threads are joined, so a true here would mean
        // that the count had lost a reference.
        if (plugin->Release()) destroyed_reports.fetch_add(1);
      }
    });
  }
  start = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(destroyed_reports.load(), 0);
  EXPECT_EQ(plugin->AddRef(), 2) << "every thread gave back what it took";
  EXPECT_FALSE(plugin->Release());
  EXPECT_TRUE(plugin->Release());
}

}  // namespace
