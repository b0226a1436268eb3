#pragma once
// The MSVC-ABI test host's own small test framework: a program is a list of groups, a group a
// table of named cases. Each case runs, prints PASS or FAIL with every failed expectation's
// place and values, and the program exits non-zero if any case failed. One ctest test per group
// (msvc_host_test GROUP) names the group that failed.

#include "system_api.h"

struct TestCase {
  const char* name;
  void (*run)();
};

struct TestGroup {
  const char* name;
  const TestCase* cases;
  int count;
};

template <int N>
constexpr TestGroup Group(const char* name, const TestCase (&cases)[N]) {
  return {name, cases, N};
}

// Marks the running case failed and prints why, with the place of the expectation.
void ReportFailure(const char* file, int line, const char* format, ...);

// A text of bounded size, for messages and for copies of exception texts that must outlive the
// exception object.
struct Text {
  char data[1024];
  void Format(const char* format, ...);
  void Copy(const char* text) { Format("%s", text != nullptr ? text : "(null)"); }
  bool operator==(const char* other) const { return strcmp(data, other) == 0; }
  bool Contains(const char* part) const { return strstr(data, part) != nullptr; }
};

#define EXPECT_TRUE(condition)                                             \
  do {                                                                     \
    if (!(condition)) ReportFailure(__FILE__, __LINE__, "%s", #condition); \
  } while (0)

#define EXPECT_EQ(actual, expected)                                                             \
  do {                                                                                          \
    const long long pellim_actual = static_cast<long long>(actual);                             \
    const long long pellim_expected = static_cast<long long>(expected);                         \
    if (pellim_actual != pellim_expected)                                                       \
      ReportFailure(__FILE__, __LINE__, "%s is %lld (0x%llx), expected %lld (0x%llx)", #actual, \
                    pellim_actual, pellim_actual, pellim_expected, pellim_expected);            \
  } while (0)

#define EXPECT_STREQ(actual, expected)                                                     \
  do {                                                                                     \
    const char* pellim_actual = (actual);                                                  \
    const char* pellim_expected = (expected);                                              \
    if (pellim_actual == nullptr || strcmp(pellim_actual, pellim_expected) != 0)           \
      ReportFailure(__FILE__, __LINE__, "%s is \"%s\",\n      expected \"%s\"", #actual,   \
                    pellim_actual != nullptr ? pellim_actual : "(null)", pellim_expected); \
  } while (0)

#define EXPECT_CONTAINS(actual, part)                                                \
  do {                                                                               \
    const char* pellim_actual = (actual);                                            \
    if (pellim_actual == nullptr || strstr(pellim_actual, (part)) == nullptr)        \
      ReportFailure(__FILE__, __LINE__, "%s is \"%s\", which lacks \"%s\"", #actual, \
                    pellim_actual != nullptr ? pellim_actual : "(null)", (part));    \
  } while (0)

// Stops the running case (after the failure is reported) when what follows depends on it.
#define ASSERT_TRUE(condition)                             \
  do {                                                     \
    if (!(condition)) {                                    \
      ReportFailure(__FILE__, __LINE__, "%s", #condition); \
      return;                                              \
    }                                                      \
  } while (0)
