// The data file's text through a small buffer: its size found in one pass, its text handed on
// in pieces in the next, and a read that fails in either pass is an error where it happens.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "import/line_loop.h"
#include "import/text_mode.h"
#include "import/text_pieces.h"
#include "recording_sink.h"
#include "temp_folder.h"

namespace {

using Import::ImportLines;
using Import::MeasureText;
using Import::TextOfFile;
using Import::TranslateTextMode;

using namespace std::string_literals;

std::FILE* OpenBytes(const TempFolder& folder, std::string_view bytes) {
  const std::filesystem::path path = folder.Write("data.L", bytes);
  return path.empty() ? nullptr : std::fopen(path.string().c_str(), "rb");
}

TEST(TextPiecesTest, EveryBufferSizeMeasuresAndGivesTheTextOfTheWholeTranslation) {
  const TempFolder folder("pellim-pieces-");
  //  file bytes; CRs and end marks where the buffer's end falls before, on and after them
  const std::string files[] = {
      "",
      "\r",
      "\r\n",
      "\r\r\n\n\r",
      "ab\r\ncd\r\n\r\n",
      "ab\r\x1A\ncd",
      "ab\r\0\n"s,
      "\x1A"
      "ab",
      "M\xC0"
      "B 12,5\r\nG NAME     1.5       2.5\rx\r\r\r\n",
  };
  for (const std::string& bytes : files) {
    std::string text = bytes;
    TranslateTextMode(text);
    for (std::size_t buffer_size = 1; buffer_size <= bytes.size() + 2; ++buffer_size) {
      SCOPED_TRACE(testing::PrintToString(bytes) + " through " + std::to_string(buffer_size));
      std::FILE* file = OpenBytes(folder, bytes);
      ASSERT_NE(file, nullptr);
      std::vector<char> buffer(buffer_size + 1);
      EXPECT_EQ(MeasureText(file, buffer, SIZE_MAX), text.size());
      std::rewind(file);
      TextOfFile pieces(file, buffer, text.size());
      std::string joined;
      for (std::string_view piece = pieces.Next(); !piece.empty(); piece = pieces.Next()) {
        EXPECT_LE(piece.size(), buffer_size + 1);
        joined += piece;
      }
      EXPECT_EQ(joined, text);
      std::fclose(file);
    }
  }
}

#ifdef __GLIBC__
// A stream that gives the bytes of a file up to fail_at, then fails every read with EIO, as a
// failing disk or a dropped network share does part way.
struct FailingReads {
  std::string bytes;
  std::size_t fail_at;
  std::size_t at = 0;
};

std::FILE* OpenFailingAt(FailingReads& reads) {
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* into, std::size_t size) -> ssize_t {
    auto& r = *static_cast<FailingReads*>(cookie);
    if (r.at >= r.fail_at) {
      errno = EIO;
      return -1;
    }
    const std::size_t n = std::min(size, std::min(r.fail_at, r.bytes.size()) - r.at);
    std::memcpy(into, r.bytes.data() + r.at, n);
    r.at += n;
    return static_cast<ssize_t>(n);
  };
  std::FILE* file = fopencookie(&reads, "rb", functions);
  if (file != nullptr) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

template <class Call>
void ExpectEio(Call call) {
  try {
    call();
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EIO);
    EXPECT_THAT(e.what(), ::testing::StartsWith("cannot read the data file"));
  }
}

TEST(TextPiecesTest, AReadThatFailsInEitherPassThrowsThereAndNeverEndsTheText) {
  const std::string bytes = "MAB    1\nMCD    2\nMEF    3\n";
  std::vector<char> buffer(5);
  for (std::size_t fail_at = 0; fail_at < bytes.size(); ++fail_at) {
    SCOPED_TRACE("failing at byte " + std::to_string(fail_at));
    FailingReads measured{bytes, fail_at};
    std::FILE* file = OpenFailingAt(measured);
    ASSERT_NE(file, nullptr);
    ExpectEio([&] { MeasureText(file, buffer, SIZE_MAX); });
    std::fclose(file);

    // In the import's pass: the lines before the failure reach the sink, and no Finish.
    FailingReads imported{bytes, fail_at};
    file = OpenFailingAt(imported);
    ASSERT_NE(file, nullptr);
    TextOfFile text(file, buffer, bytes.size());
    RecordingSink sink;
    ExpectEio([&] { ImportLines(bytes.size(), "data", text, sink); });
    std::fclose(file);
    ASSERT_GE(sink.events.size(), 3u);
    EXPECT_NE(sink.events.back(), "Finish");
    const auto lines = std::count(sink.events.begin(), sink.events.end(), "EndRecord");
    EXPECT_LE(static_cast<std::size_t>(lines) * 9, fail_at);
  }
}
#endif

}  // namespace
