// Storms of AddRef, Release and GetInterface from many threads on shared objects, ending with
// the last references given back from all threads at once: each object must be destroyed
// exactly once, by the one Release that reports it, and only after every other use.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "plugin/import_plugin.h"

namespace {

constexpr int kThreads = 16;
constexpr int kObjects = 32;
constexpr int kRounds = 2000;

std::array<std::atomic<int>, kObjects> destructions{};

// The plug-in object, counting its destructions.
class CountedPlugin : public CImportPluginImpl {
 public:
  explicit CountedPlugin(int index) : index_(index) {}
  ~CountedPlugin() override { ++destructions[index_]; }

 private:
  int index_;
};

TEST(ReferenceStormTest, EveryObjectIsDestroyedExactlyOnce) {
  std::vector<Plugin::IOblenBasedMIP*> objects;
  for (int i = 0; i < kObjects; ++i) {
    Plugin::IOblenBasedMIP* object = new CountedPlugin(i);
    // One reference for each thread, which it gives back last.
    for (int t = 0; t < kThreads; ++t) object->AddRef();
    objects.push_back(object);
  }

  std::array<std::atomic<int>, kObjects> destroying_releases{};
  std::atomic<int> ready{0};
  std::atomic<long> operations{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      long done = 0;
      for (int round = 0; round < kRounds; ++round) {
        Plugin::IOblenBasedMIP* object = objects[(round + t) % kObjects];
        object->AddRef();
        void* same = object->GetInterface(round % 3);
        EXPECT_EQ(same, static_cast<void*>(object));
        EXPECT_EQ(object->GetInterface(3 + round % 5), nullptr) << "no interface, no reference";
        EXPECT_FALSE(object->Release());
        EXPECT_FALSE(static_cast<Plugin::IOblenBasedMIP*>(same)->Release());
        done += 5;
      }
      // The last references go back from every thread at once.
      for (int i = 0; i < kObjects; ++i) {
        const int index = (i + t) % kObjects;
        if (objects[index]->Release()) ++destroying_releases[index];
        ++done;
      }
      operations += done;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kObjects; ++i) {
    EXPECT_EQ(destructions[i].load(), 1) << "object " << i;
    EXPECT_EQ(destroying_releases[i].load(), 1) << "object " << i;
  }
  EXPECT_EQ(operations.load(), static_cast<long>(kThreads) * (kRounds * 5 + kObjects));
}

}  // namespace
