// The line feeds of the text, found many bytes at a time, in order and each once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/line_feeds.h"

namespace {

using namespace Import;

std::vector<std::size_t> AllLineFeeds(const std::string& text) {
  LineFeeds line_feeds(text);
  std::vector<std::size_t> found;
  for (std::size_t at; (at = line_feeds.Next()) != text.size();) {
    found.push_back(at);
    if (found.size() > text.size()) break;  // would never end
  }
  // Asked again after the last, it still answers the size.
  EXPECT_EQ(line_feeds.Next(), text.size());
  return found;
}

TEST(LineFeedsTest, FindsEveryLineFeedInOrder) {
  // Line feeds at the edges of the 64-byte steps, in runs, in the partial last step and as
  // the last byte; lines longer than a step; a text without one.
  struct Case {
    std::size_t size;
    std::vector<std::size_t> line_feeds;
  };
  const Case cases[] = {
      {0, {}},
      {1, {0}},
      {5, {}},
      {64, {63}},
      {65, {0, 62, 63, 64}},
      {200, {1, 2, 3, 127, 128, 129, 191, 192, 199}},
      {300, {250}},
      {1000, {10, 640, 999}},
  };
  for (const Case& c : cases) {
    std::string text(c.size, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>("ab\r\xF0 9"[i % 6]);
    for (const std::size_t at : c.line_feeds) text[at] = '\n';
    EXPECT_EQ(AllLineFeeds(text), c.line_feeds) << "text of " << c.size << " bytes";
  }
}

}  // namespace
