// The cost of the guard around every call into the host's sink (plugin/guarded_sink.h), for the
// Windows build, where Google Benchmark is not built: the import of one text of about 32 MB
// into a sink that only counts its calls, directly and through the guard, in alternating rounds,
// fastest round of each. Prints both and their ratio; run it under Wine:
//
//   scripts/with-wine.sh wine build/mingw32/bin/sink_guard_bench.exe

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "import/import_file.h"
#include "plugin/guarded_sink.h"

namespace {

// Counts its calls and does nothing else.
class CountingSink : public IImportSink {
 public:
  long long calls = 0;

  void PELLIM_CALL SetSize(std::int32_t) override { ++calls; }
  void PELLIM_CALL SetPosition(std::int32_t) override { ++calls; }
  void PELLIM_CALL Finish() override { ++calls; }
  bool PELLIM_CALL CanContinue() override { return ++calls != 0; }
  void PELLIM_CALL SetSourceName(const char*) override { ++calls; }
  void PELLIM_CALL SetMode(std::int32_t) override { ++calls; }
  void PELLIM_CALL BeginRecord() override { ++calls; }
  void PELLIM_CALL EndRecord() override { ++calls; }
  void PELLIM_CALL SetName(const char*) override { ++calls; }
  void PELLIM_CALL SetValue(double) override { ++calls; }
  void PELLIM_CALL SetValueA(double) override { ++calls; }
  void PELLIM_CALL SetValueB(double) override { ++calls; }
  void PELLIM_CALL SetKind(std::int32_t) override { ++calls; }
};

// M, G, I and K records in the proportions of a real data file, LF-ended.
std::string DataText(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 64);
  std::mt19937 random(1);
  char line[64];
  while (text.size() < bytes) {
    const unsigned pick = random() % 10;
    const double a = (random() % 1000000) / 100.0;
    const double b = (random() % 100000) / 1000.0;
    const unsigned id = random() % 10000;
    int length;
    if (pick < 4) {
      length = std::snprintf(line, sizeof line, "M P%-4u %11.2f\n", id, a);
    } else {
      const char code = "GIK"[pick % 3];
      length = std::snprintf(line, sizeof line, "%c L%-4u %-11.2f%11.3f\n", code, id, a, b);
    }
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

double Seconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class Import>
double Timed(Import import) {
  const double start = Seconds();
  import();
  return Seconds() - start;
}

}  // namespace

int main() {
  const std::string text = DataText(std::size_t{32} << 20);
  CountingSink sink;
  Plugin::Detail::GuardedSink guarded(&sink);
  double direct = 1e9;
  double through_guard = 1e9;
  for (int round = 0; round < 7; ++round) {
    sink.calls = 0;
    direct = std::min(direct, Timed([&] { ImportText(text, "bench", &sink); }));
    through_guard = std::min(through_guard, Timed([&] { ImportText(text, "bench", &guarded); }));
  }
  const long long calls = sink.calls / 2;
  std::printf(
      "import of %.1f MB, %lld sink calls: direct %.1f ms, through the guard %.1f ms, ratio "
      "%.3f, %.1f ns more per call\n",
      static_cast<double>(text.size()) / (1 << 20), calls, direct * 1e3, through_guard * 1e3,
      through_guard / direct, (through_guard - direct) * 1e9 / static_cast<double>(calls));
}
