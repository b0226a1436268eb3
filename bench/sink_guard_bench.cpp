// The cost of the guard around the calls into the host's sink (plugin/guarded_sink.h), for the
// Windows build, where Google Benchmark is not built: the import of one text of about 32 MB
// into a sink that only counts its calls, directly and under the guard, in alternating rounds
// (15, or the number given). Prints the fastest round of each, their ratio and the median of
// the rounds' ratios; run it under Wine:
//
//   scripts/with-wine.sh wine build/mingw32/bin/sink_guard_bench.exe

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/data_file_generator.h"
#include "import/line_loop.h"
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

std::string DataText(std::uint64_t bytes) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "pellim-sink-guard-bench.M";
  WriteDataFile(file, bytes, LineEnd::kLf);
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(file);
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

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string text = DataText(std::uint64_t{32} << 20);
  CountingSink sink;
  const auto direct_import = [&] {
    Import::TextInMemory pieces(text, text.size());
    Import::ImportLines(text.size(), "bench", pieces, static_cast<IImportSink&>(sink));
  };
  const auto guarded_import = [&] {
    Plugin::Detail::GuardSinkCalls(&sink, [&](auto& guarded) {
      Import::TextInMemory pieces(text, text.size());
      Import::ImportLines(text.size(), "bench", pieces, guarded);
    });
  };
  double direct = 1e9;
  double through_guard = 1e9;
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round) {
    sink.calls = 0;
    // Each round in the other order, so that neither always runs first.
    const bool guard_first = round % 2 != 0;
    const double first = Timed([&] { guard_first ? guarded_import() : direct_import(); });
    const double second = Timed([&] { guard_first ? direct_import() : guarded_import(); });
    const double this_direct = guard_first ? second : first;
    const double this_guarded = guard_first ? first : second;
    direct = std::min(direct, this_direct);
    through_guard = std::min(through_guard, this_guarded);
    ratios.push_back(this_guarded / this_direct);
  }
  std::sort(ratios.begin(), ratios.end());
  const long long calls = sink.calls / 2;
  std::printf(
      "import of %.1f MB, %lld sink calls, %d rounds: direct %.1f ms, under the guard %.1f ms "
      "(fastest rounds), ratio %.3f, median of the rounds' ratios %.3f, %.1f ns more per call\n",
      static_cast<double>(text.size()) / (1 << 20), calls, rounds, direct * 1e3,
      through_guard * 1e3, through_guard / direct, ratios[ratios.size() / 2],
      (through_guard - direct) * 1e9 / static_cast<double>(calls));
}
