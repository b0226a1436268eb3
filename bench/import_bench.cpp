// An import of data files of 1, 10 and 100 MB: the time should grow with the size alone, and
// the heap at its highest should hold the file's bytes and little more. The heap is counted by
// this program's own operator new and delete, and so are the allocations of one import.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <string>

#include "import/import_file.h"

namespace {

std::atomic<std::size_t> live_bytes{0};
std::atomic<std::size_t> peak_bytes{0};
std::atomic<std::size_t> allocations{0};

// Room before each block for its size, keeping the block aligned as operator new must.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t live = live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = peak_bytes.load(std::memory_order_relaxed);
  while (live > peak && !peak_bytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

class NullSink : public IImportSink {
 public:
  void PELLIM_CALL SetSize(std::int32_t) override {}
  void PELLIM_CALL SetPosition(std::int32_t) override {}
  void PELLIM_CALL Finish() override {}
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char*) override {}
  void PELLIM_CALL SetMode(std::int32_t) override {}
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override {}
  void PELLIM_CALL SetName(const char*) override {}
  void PELLIM_CALL SetValue(double) override {}
  void PELLIM_CALL SetValueA(double) override {}
  void PELLIM_CALL SetValueB(double) override {}
  void PELLIM_CALL SetKind(std::int32_t) override {}
};

// A data file of about megabytes MB: M, G, I and K records in the proportions of a real
// one, with both decimal separators, every line ended by CR LF.
std::filesystem::path DataFile(int megabytes) {
  static std::map<int, std::filesystem::path> files;
  auto& file = files[megabytes];
  if (!file.empty()) return file;
  file = std::filesystem::temp_directory_path() /
         ("pellim-bench-" + std::to_string(megabytes) + "MB.L");
  std::ofstream out(file, std::ios::binary);
  std::mt19937 random(megabytes);
  const std::size_t target = static_cast<std::size_t>(megabytes) << 20;
  std::size_t written = 0;
  char line[64];
  while (written < target) {
    const unsigned pick = random() % 10;
    const double a = (random() % 1000000) / 100.0;
    const double b = (random() % 100000) / 1000.0;
    const unsigned id = random() % 10000;
    int length;
    if (pick < 4) {
      length = std::snprintf(line, sizeof line, "M P%-4u %11.2f\r\n", id, a);
    } else {
      const char code = "GIK"[pick % 3];
      length = std::snprintf(line, sizeof line, "%c L%-4u %-11.2f%11.3f\r\n", code, id, a, b);
    }
    if (pick == 9) std::replace(line, line + length, '.', ',');
    out.write(line, length);
    written += static_cast<std::size_t>(length);
  }
  return file;
}

void BM_ImportFile(benchmark::State& state) {
  const std::filesystem::path file = DataFile(static_cast<int>(state.range(0)));
  const std::wstring path = file.wstring();
  const auto file_size = static_cast<std::int64_t>(std::filesystem::file_size(file));
  NullSink sink;
  std::size_t worst = 0;
  std::size_t most_allocations = 0;
  for (auto _ : state) {
    const std::size_t before = live_bytes.load();
    const std::size_t allocations_before = allocations.load();
    peak_bytes.store(before);
    Import::ImportFile(path, &sink);
    worst = std::max(worst, peak_bytes.load() - before);
    most_allocations = std::max(most_allocations, allocations.load() - allocations_before);
  }
  state.SetBytesProcessed(state.iterations() * file_size);
  state.counters["file_bytes"] = static_cast<double>(file_size);
  state.counters["peak_heap"] = static_cast<double>(worst);
  // A count that grows with the file would mean an allocation per line.
  state.counters["allocations"] = static_cast<double>(most_allocations);
  state.counters["peak_over_file"] =
      static_cast<double>(static_cast<std::int64_t>(worst) - file_size);
}

BENCHMARK(BM_ImportFile)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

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
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

BENCHMARK_MAIN();
