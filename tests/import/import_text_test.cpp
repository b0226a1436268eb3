// The limit of what an import can count: the sink takes the size and positions as 32-bit
// numbers, so a longer text must fail before the sink hears anything rather than wrap.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "recording_sink.h"
#include "text_import.h"

#if !defined(_WIN32) && UINTPTR_MAX > UINT32_MAX
#include <sys/mman.h>
#define PELLIM_HAS_LARGE_ADDRESS_SPACE 1
#endif

namespace {

#ifdef PELLIM_HAS_LARGE_ADDRESS_SPACE
// Zero pages that the system maps only when read, so a text of 2 GB costs no memory.
class ZeroText {
 public:
  explicit ZeroText(std::size_t size) : size_(size) {
    data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~ZeroText() {
    if (data_ != MAP_FAILED) munmap(data_, size_);
  }
  ZeroText(const ZeroText&) = delete;
  ZeroText& operator=(const ZeroText&) = delete;
  bool Mapped() const { return data_ != MAP_FAILED; }
  std::string_view View() const { return {static_cast<const char*>(data_), size_}; }

 private:
  std::size_t size_;
  void* data_;
};

TEST(ImportTextTest, TextBeyondA32BitCountFailsBeforeAnySinkCall) {
  constexpr std::size_t kLargest = std::numeric_limits<std::int32_t>::max();
  ZeroText too_long(kLargest + 1);
  ASSERT_TRUE(too_long.Mapped());
  RecordingSink sink;
  EXPECT_THROW(ImportText(too_long.View(), "big", &sink), std::length_error);
  EXPECT_THAT(sink.events, ::testing::IsEmpty());

  // The largest count still imports: one line without a line feed, which holds no record.
  const std::string_view longest = too_long.View().substr(0, kLargest);
  RecordingSink largest;
  ImportText(longest, "big", &largest);
  EXPECT_THAT(largest.events,
              ::testing::ElementsAre("SetSize 2147483647", "SetSourceName \"big\"", "SetMode 0",
                                     "CanContinue -> true", "SetPosition 2147483647", "BeginRecord",
                                     "SetName \"\"", "Finish"));
}
#endif

}  // namespace
