// The text operations run for every line of an import, so apart from the string each returns
// they must not allocate. This program's operator new and delete count what is allocated and
// what is still held.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "text/text_operations.h"

namespace {
std::atomic<long> allocations{0};
std::atomic<long> releases{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr) ++releases;
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  if (p != nullptr) ++releases;
  std::free(p);
}

namespace {

// Allocations made by f.
template <typename F>
long AllocationsOf(F&& f) {
  const long before = allocations.load();
  f();
  return allocations.load() - before;
}

TEST(TextAllocation, FieldOperationsAllocateNothingBeyondTheirResult) {
  const std::string line = "MAB   1       12,5      -3.25e2 junk after the last column";
  std::string value = "   12,5    ";
  std::string trimmed = "  AB 1" + std::string(40, ' ');  // longer than a small string
  std::string long_field = "   1234567890.123456789012345   ";

  // Results are kept and checked afterwards, so that no assertion's own work is counted.
  double number = 0;
  std::string code, name, second_value;
  EXPECT_EQ(AllocationsOf([&] { number = ParseNumber(value); }), 0);
  EXPECT_EQ(number, 12.5);
  EXPECT_EQ(AllocationsOf([&] { number = ParseNumber(long_field); }), 0);
  EXPECT_EQ(number, 1234567890.123456789012345);
  EXPECT_EQ(AllocationsOf([&] { TrimSpaces(trimmed); }), 0);
  EXPECT_EQ(trimmed, "AB 1");
  // The columns of a record fit a small string, so even the results need no allocation.
  EXPECT_EQ(AllocationsOf([&] {
              code = LeftPart(line, 1);
              name = MidPart(line, 1, 6);
              second_value = MidPart(line, 18, 11);
            }),
            0);
  EXPECT_EQ(code, "M");
  EXPECT_EQ(name, "AB   1");
  EXPECT_EQ(second_value, "      -3.25");
}

// The locale is built for each conversion and must be gone when the conversion returns, also
// when it throws: the plug-in keeps nothing between calls.
TEST(TextAllocation, NarrowingAPathKeepsNothingButItsResult) {
  const std::wstring path = L"C:\\\x0414\x0430\x043D\x043D\x044B\x0435\\measurements\\run-0001.M";
  const std::wstring unconvertible = L"C:\\data\\\x4E2D.M";
  for (int round = 0; round < 2; ++round) {
    const long held_before = allocations.load() - releases.load();
    std::size_t narrow_size = 0;
    {
      const std::string narrow = WStringToString(path);
      narrow_size = narrow.size();
    }
    bool threw = false;
    try {
      WStringToString(unconvertible);
    } catch (const std::runtime_error&) {
      threw = true;
    }
    const long still_held = allocations.load() - releases.load() - held_before;
    EXPECT_EQ(narrow_size, path.size());
    EXPECT_TRUE(threw);
    EXPECT_EQ(still_held, 0) << "round " << round;
  }
}

}  // namespace
