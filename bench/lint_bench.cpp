// pellim_lint_bench: `pellim lint` next to the import into a counting sink, in the same run and
// on the same generated data file, so that the ratio holds on a busy machine.
//
//   pellim_lint_bench [--megabytes N] [--rounds N] [--folder DIR]
//
// Each measurement is a process of its own: pellim_dump_bench --import for the bare import (the
// module loaded through CreatePluginOblen, as pellim loads it) and pellim lint. The time is the
// wall time; the memory the peak resident size that wait4 reports. The rounds take turns, and
// the ratio judged is the median of the rounds' own ratios. The generated file is clean, so the
// lint must find nothing in it: its output is checked to be empty.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/data_file_generator.h"
#include "bench/process_runs.h"

namespace {

namespace fs = std::filesystem;

int Benchmark(int megabytes, int rounds, const fs::path& folder) {
  const fs::path programs = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path data = folder / "lint-bench.M";
  fs::create_directories(folder);
  WriteDataFile(data, static_cast<std::uint64_t>(megabytes) << 20, LineEnd::kLf);
  const double file_mb = static_cast<double>(fs::file_size(data)) / (1 << 20);
  const fs::path out = folder / "lint-bench.out";

  const std::vector<std::string> import = {(programs / "pellim_dump_bench").string(), "--import",
                                           data.string()};
  const std::vector<std::string> lint = {(programs / "pellim").string(), "lint", data.string()};
  RunProgram(import, out);  // brings the file and the programs into the page cache
  std::vector<double> import_seconds, lint_seconds, ratios;
  Measurement import_best{1e30, 0}, lint_best{1e30, 0};
  for (int round = 0; round < rounds; ++round) {
    const Measurement a = RunProgram(import, out);
    const Measurement b = RunProgram(lint, out);
    if (fs::file_size(out) != 0) {
      std::fprintf(stderr, "pellim_lint_bench: the lint found something in the clean file\n");
      return 1;
    }
    import_seconds.push_back(a.seconds);
    lint_seconds.push_back(b.seconds);
    ratios.push_back(a.seconds / b.seconds);
    import_best.seconds = std::min(import_best.seconds, a.seconds);
    import_best.peak_bytes = std::max(import_best.peak_bytes, a.peak_bytes);
    lint_best.seconds = std::min(lint_best.seconds, b.seconds);
    lint_best.peak_bytes = std::max(lint_best.peak_bytes, b.peak_bytes);
  }
  const double ratio = Median(ratios);
  // pellim's own part is a block of the file and a line; the rest is the plug-in's import.
  const bool memory_met = lint_best.peak_bytes <= import_best.peak_bytes + (16 << 20);
  const bool speed_met = ratio >= 0.5;
  std::printf("data file: %.1f MiB, %d rounds\n\n", file_mb, rounds);
  std::printf("| run | best time | MiB/s | ratio to import (median) | goal | peak memory |\n");
  std::printf("|---|---:|---:|---:|---|---:|\n");
  std::printf("| import into a counting sink | %.2f s | %.0f | 1.00 | baseline | %.0f MiB |\n",
              import_best.seconds, file_mb / import_best.seconds,
              static_cast<double>(import_best.peak_bytes) / (1 << 20));
  std::printf(
      "| pellim lint | %.2f s | %.0f | %.2f | >= 0.5 %s; memory within import + 16 MiB %s | "
      "%.0f MiB |\n",
      lint_best.seconds, file_mb / lint_best.seconds, ratio, speed_met ? "met" : "NOT MET",
      memory_met ? "met" : "NOT MET", static_cast<double>(lint_best.peak_bytes) / (1 << 20));
  return speed_met && memory_met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return ProcessBenchmarkMain(argc, argv, "pellim_lint_bench", Benchmark);
}
