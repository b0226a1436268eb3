// The conversion loop of WStringToString, driven by facets that need more room than their
// max_length() promises, so the buffer has to grow.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cwchar>
#include <locale>
#include <stdexcept>
#include <string>

#include "text/path/narrow_with_facet.h"

namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Writes every character as `width` copies of its low byte, while claiming one byte at most,
// and answers partial when a character's bytes do not fit whole. It counts its calls in the
// conversion state, so a state that is not carried over shows in the calls it reports.
class WideningFacet : public std::codecvt<wchar_t, char, std::mbstate_t> {
 public:
  WideningFacet(int width, result answer = ok) : codecvt(1), width_(width), answer_(answer) {}

  mutable int calls = 0;
  mutable int calls_seen_in_state = 0;

 protected:
  result do_out(state_type& state, const intern_type* from, const intern_type* from_end,
                const intern_type*& from_next, extern_type* to, extern_type* to_end,
                extern_type*& to_next) const override {
    ++calls;
    unsigned char& counter = *reinterpret_cast<unsigned char*>(&state);
    calls_seen_in_state = ++counter;
    for (; from != from_end; ++from) {
      if (to_end - to < width_) break;
      for (int i = 0; i < width_; ++i) *to++ = static_cast<char>(*from);
    }
    from_next = from;
    to_next = to;
    if (answer_ != ok) return answer_;
    return from == from_end ? ok : partial;
  }
  int do_max_length() const noexcept override { return 1; }

 private:
  int width_;
  result answer_;
};

TEST(NarrowWithFacet, DoublesTheBufferUntilEverythingFits) {
  struct Case {
    std::wstring wide;
    int width;
    std::string narrow;
    int calls;  // 1 + number of doublings
  };
  //     wide      width  narrow                  calls
  const Case cases[] = {
      {L"abc", 1, "abc", 1},
      {L"abc", 2, "aabbcc", 2},
      {L"abcde", 4, "aaaabbbbccccddddeeee", 3},
      {L"x", 5, "xxxxx", 4},  // 1 -> 2 -> 4 -> 8 bytes
  };
  for (const Case& c : cases) {
    const WideningFacet facet(c.width);
    const std::string narrow = Text::NarrowWithFacet(c.wide, facet, "Test");
    // Exactly the bytes produced, none of the buffer's zero bytes after them.
    EXPECT_EQ(narrow, c.narrow);
    EXPECT_EQ(facet.calls, c.calls) << "width " << c.width;
    EXPECT_EQ(facet.calls_seen_in_state, c.calls) << "state not carried, width " << c.width;
  }
}

TEST(NarrowWithFacet, ErrorOrNoConversionThrowsNamingTheLocale) {
  for (const auto answer : {std::codecvt_base::error, std::codecvt_base::noconv}) {
    const WideningFacet facet(1, answer);
    EXPECT_THAT([&] { Text::NarrowWithFacet(L"abc", facet, "Russian"); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Cannot convert wstring to string. Locale: Russian")));
  }
}

}  // namespace
