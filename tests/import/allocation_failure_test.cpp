// Allocation failure at every allocation of an import, for every sample and test data file:
// this program's operator new fails at its k-th call once armed, for k = 1, 2, ... until an
// import needs fewer allocations. std::bad_alloc must reach the caller with the sink calls
// made before the failure and none after it; under AddressSanitizer nothing may leak.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_files.h"
#include "import/import_file.h"

namespace {

// Armed, the k-th allocation from now fails; the counter runs only while armed.
bool armed = false;
long allocations_left = 0;
bool failed = false;

void* Allocate(std::size_t size) {
  if (armed && --allocations_left == 0) {
    armed = false;
    failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Records each call as one byte in storage of its own, so the sink allocates nothing and no
// allocation of the sink's is counted; a call made after the failure is counted apart.
class CallLog : public IImportSink {
 public:
  std::size_t size() const { return count_; }
  bool SameStart(const CallLog& other, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) {
      if (calls_[i] != other.calls_[i]) return false;
    }
    return true;
  }
  int calls_after_failure = 0;

  void PELLIM_CALL SetSize(std::int32_t) override { Log('S'); }
  void PELLIM_CALL SetPosition(std::int32_t) override { Log('P'); }
  void PELLIM_CALL Finish() override { Log('F'); }
  bool PELLIM_CALL CanContinue() override {
    Log('C');
    return true;
  }
  void PELLIM_CALL SetSourceName(const char*) override { Log('N'); }
  void PELLIM_CALL SetMode(std::int32_t) override { Log('M'); }
  void PELLIM_CALL BeginRecord() override { Log('B'); }
  void PELLIM_CALL EndRecord() override { Log('E'); }
  void PELLIM_CALL SetName(const char*) override { Log('n'); }
  void PELLIM_CALL SetValue(double) override { Log('v'); }
  void PELLIM_CALL SetValueA(double) override { Log('a'); }
  void PELLIM_CALL SetValueB(double) override { Log('b'); }
  void PELLIM_CALL SetKind(std::int32_t) override { Log('k'); }

 private:
  void Log(char call) {
    if (failed) ++calls_after_failure;
    if (count_ < calls_.size()) calls_[count_] = call;
    ++count_;
  }
  std::array<char, 1 << 14> calls_{};
  std::size_t count_ = 0;
};

enum class Outcome { kFinished, kShortLine, kAllocationFailed };

Outcome Import(const std::filesystem::path& file, CallLog& log, long fail_at) {
  const std::wstring path = file.wstring();
  failed = false;
  allocations_left = fail_at;
  armed = fail_at > 0;
  Outcome outcome = Outcome::kFinished;
  try {
    Import::ImportFile(path, &log);
  } catch (const std::bad_alloc&) {
    outcome = Outcome::kAllocationFailed;
  } catch (const std::out_of_range&) {
    outcome = Outcome::kShortLine;
  }
  armed = false;
  return outcome;
}

TEST(AllocationFailureTest, EveryAllocationOfAnImportMayFailCleanly) {
  const std::vector<std::filesystem::path> files = SampleAndTestDataFiles();
  ASSERT_GE(files.size(), 3u);
  long cases = 0;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    CallLog reference;
    const Outcome expected = Import(file, reference, 0);
    ASSERT_NE(expected, Outcome::kAllocationFailed);
    ASSERT_LE(reference.size(), std::size_t{1} << 14);

    for (long k = 1;; ++k) {
      SCOPED_TRACE("failing allocation " + std::to_string(k));
      CallLog log;
      const Outcome outcome = Import(file, log, k);
      if (outcome != Outcome::kAllocationFailed) {
        // The import needed fewer than k allocations: it must have run as without faults.
        EXPECT_FALSE(failed);
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(log.size(), reference.size());
        EXPECT_TRUE(log.SameStart(reference, reference.size()));
        EXPECT_GT(k, 1) << "an import allocates at least its buffer";
        break;
      }
      ++cases;
      EXPECT_TRUE(failed) << "std::bad_alloc that was not injected";
      EXPECT_EQ(log.calls_after_failure, 0);
      EXPECT_LE(log.size(), reference.size());
      EXPECT_TRUE(log.SameStart(reference, log.size()));
      ASSERT_LT(k, 100000) << "the failures never end";
    }
  }
  RecordProperty("cases", static_cast<int>(cases));
  std::printf("allocation failures injected: %ld over %zu files\n", cases, files.size());
}

}  // namespace
