// The store of the texts that the module's exceptions carry on Windows: each distinct text kept
// once, found again at no cost, refused past its bound without harm to what it holds, and the
// same for every thread that keeps texts at once.

#include "plugin/failure_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Plugin::Detail::FailureTexts;

TEST(FailureTextsTest, ATextIsKeptOnceAndFoundAgainWithoutRoom) {
  // Room for "line 1: short" and nothing more: a thousand repeats must fit into it.
  FailureTexts<14, 8> texts;
  std::string text = "line 1: short";
  const char* kept = texts.Keep(text.c_str());
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, text.c_str());
  text.assign(text.size(), 'x');  // the caller's text goes; the kept copy stays
  EXPECT_STREQ(kept, "line 1: short");
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(texts.Keep("line 1: short"), kept);
  EXPECT_EQ(texts.Keep("line 2: short"), nullptr);
  EXPECT_STREQ(kept, "line 1: short");
}

TEST(FailureTextsTest, PastItsBytesOrSlotsTheStoreRefusesAndKeepsWhatItHas) {
  // 10 + 1 bytes each: two fit, a third does not; 4 + 1 and the empty text still do.
  FailureTexts<28, 8> by_bytes;
  const char* first = by_bytes.Keep("0123456789");
  EXPECT_NE(first, nullptr);
  EXPECT_NE(by_bytes.Keep("abcdefghij"), nullptr);
  EXPECT_EQ(by_bytes.Keep("ABCDEFGHIJ"), nullptr);
  EXPECT_NE(by_bytes.Keep("wxyz"), nullptr);
  EXPECT_STREQ(by_bytes.Keep(""), "");
  EXPECT_EQ(by_bytes.Keep("0123456789"), first);

  FailureTexts<1024, 4> by_slots;
  std::vector<const char*> kept;
  for (const char* text : {"a", "b", "c", "d"}) kept.push_back(by_slots.Keep(text));
  EXPECT_EQ(std::count(kept.begin(), kept.end(), nullptr), 0);
  EXPECT_EQ(by_slots.Keep("e"), nullptr);
  EXPECT_EQ(by_slots.Keep("c"), kept[2]);
  EXPECT_STREQ(kept[3], "d");
  EXPECT_EQ(by_slots.Keep(""), nullptr);  // no slot left, not even for the empty text
}

TEST(FailureTextsTest, ThreadsThatKeepTheSameTextsAtOnceGetOneCopyEach) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 300;
  static FailureTexts<64 << 10, 1024> texts;
  std::vector<std::string> offered;
  for (int i = 0; i < kTexts; ++i) offered.push_back("line " + std::to_string(i) + ": short");
  std::vector<std::vector<const char*>> seen(kThreads, std::vector<const char*>(kTexts));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> order(kTexts);
      for (int i = 0; i < kTexts; ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), std::mt19937(t));
      for (int round = 0; round < 3; ++round) {
        for (int i : order) seen[t][i] = texts.Keep(offered[i].c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kTexts; ++i) {
    ASSERT_NE(seen[0][i], nullptr) << offered[i];
    EXPECT_STREQ(seen[0][i], offered[i].c_str());
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << offered[i];
  }
}

}  // namespace
