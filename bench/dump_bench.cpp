// pellim_dump_bench: `pellim dump` in each format next to the import into a counting sink, in
// the same run and on the same generated data file, so that the ratios hold on a busy machine.
//
//   pellim_dump_bench [--megabytes N] [--rounds N] [--folder DIR]
//
// Every measurement is a program of its own, started afresh: this one again for the import
// (loading the module through CreatePluginOblen, as pellim does) and pellim for each dump, its
// output going to a file. The time is the wall time, the best of the rounds; the memory is the
// peak resident size the system reports for that process (wait4). The rounds take turns, so a
// burst of load from elsewhere falls on all of them alike, and each dump's ratio to the import
// is that of its own round, the median of the rounds printed: on a shared machine the load
// moves between rounds more than within one.

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "abi/call_plugin.h"
#include "abi/import_sink.h"
#include "bench/data_file_generator.h"
#include "bench/process_runs.h"
#include "cli/module_location.h"
#include "cli/path_argument.h"
#include "host/plugin_module.h"

namespace {

namespace fs = std::filesystem;

// Counts every call and adds up every value, and prints the totals, so no call can be left out.
class CountingSink final : public IImportSink {
 public:
  void PELLIM_CALL SetSize(std::int32_t size) override { size_ = size; }
  void PELLIM_CALL SetPosition(std::int32_t position) override { position_ = position; }
  void PELLIM_CALL Finish() override { ++finished_; }
  bool PELLIM_CALL CanContinue() override {
    ++lines_;
    return true;
  }
  void PELLIM_CALL SetSourceName(const char*) override {}
  void PELLIM_CALL SetMode(std::int32_t) override {}
  void PELLIM_CALL BeginRecord() override {}
  void PELLIM_CALL EndRecord() override { ++records_; }
  void PELLIM_CALL SetName(const char* name) override {
    name_bytes_ += name != nullptr && name[0] != 0 ? 1 : 0;
  }
  void PELLIM_CALL SetValue(double value) override { sum_ += value; }
  void PELLIM_CALL SetValueA(double value) override { sum_ += value; }
  void PELLIM_CALL SetValueB(double value) override { sum_ += value; }
  void PELLIM_CALL SetKind(std::int32_t kind) override { kinds_ += kind; }

  // The record count first: the benchmark reads it back.
  void Print() const {
    std::printf("%" PRId64 " records, %" PRId64 " lines, position %d of %d, finished %d, %" PRId64
                " names, kinds %" PRId64 ", sum %g\n",
                records_, lines_, position_, size_, finished_, name_bytes_, kinds_, sum_);
  }
  std::int64_t records() const { return records_; }

 private:
  std::int32_t size_ = 0;
  std::int32_t position_ = 0;
  int finished_ = 0;
  std::int64_t lines_ = 0;
  std::int64_t records_ = 0;
  std::int64_t name_bytes_ = 0;
  std::int64_t kinds_ = 0;
  double sum_ = 0;
};

// The import alone, in a process of its own: `pellim_dump_bench --import FILE`.
int ImportIntoCountingSink(const char* file) {
  try {
    Host::LoadedPlugin module(pellim_cli::DefaultModulePath());
    const pellim_cli::PathArgument path = pellim_cli::PathFromFilesystem(file, file);
    CountingSink sink;
    Plugin::CallPlugin([&] { module.plugin().Import(path.wide.c_str(), &sink); });
    sink.Print();
    return sink.records() > 0 ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pellim_dump_bench: %s\n", error.what());
    return 1;
  }
}

std::int64_t CountLines(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return -1;
  std::vector<char> buffer(1 << 20);
  std::int64_t lines = 0;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
    lines += std::count(buffer.data(), buffer.data() + got, '\n');
  }
  std::fclose(file);
  return lines;
}

struct Run {
  const char* label;
  std::vector<std::string> arguments;
  double goal_ratio;  // of the import's throughput; 0 for the import itself
  Measurement best{1e30, 0};
  std::vector<double> seconds{};  // of each round
};

int Benchmark(int megabytes, int rounds, const fs::path& folder) {
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const fs::path pellim = self.parent_path() / "pellim";
  const fs::path data = folder / "dump-bench.M";
  fs::create_directories(folder);
  WriteDataFile(data, static_cast<std::uint64_t>(megabytes) << 20, LineEnd::kLf);
  const auto file_size = static_cast<std::int64_t>(fs::file_size(data));
  const double file_mb = static_cast<double>(file_size) / (1 << 20);

  std::vector<Run> runs = {
      {"import into a counting sink", {self.string(), "--import", data.string()}, 0},
      {"pellim dump --format csv",
       {pellim.string(), "dump", "--format", "csv", data.string()},
       0.5},
      {"pellim dump --format jsonl",
       {pellim.string(), "dump", "--format", "jsonl", data.string()},
       0.5},
      {"pellim dump (table)", {pellim.string(), "dump", data.string()}, 0.4},
  };
  const fs::path out = folder / "dump-bench.out";
  // Once first, to bring the file and the programs into the page cache and to learn how many
  // records the file holds.
  RunProgram(runs[0].arguments, out);
  std::int64_t records = -1;
  if (std::FILE* count = std::fopen(out.c_str(), "rb")) {
    if (std::fscanf(count, "%" SCNd64, &records) != 1) records = -1;
    std::fclose(count);
  }
  for (int round = 0; round < rounds; ++round) {
    for (Run& run : runs) {
      const Measurement m = RunProgram(run.arguments, out);
      run.seconds.push_back(m.seconds);
      run.best.seconds = std::min(run.best.seconds, m.seconds);
      run.best.peak_bytes = std::max(run.best.peak_bytes, m.peak_bytes);
      // The CSV has a header and one line per record: the dump lost nothing.
      if (&run == &runs[1] && CountLines(out) != records + 1) {
        std::fprintf(stderr, "pellim_dump_bench: the CSV does not hold every record\n");
        return 1;
      }
    }
  }

  // The plug-in streams the file and pellim keeps a few blocks of records: whatever the file's
  // size, a dump stays within 32 MiB.
  const double memory_goal = 32.0 * (1 << 20);
  std::printf(
      "data file: %.1f MiB, %d rounds; the goals are judged on the median of the rounds' ratios of "
      "throughput to the import's; memory goal: %.0f MiB whatever the file's size\n\n",
      file_mb, rounds, memory_goal / (1 << 20));
  std::printf(
      "| run | best time | MiB/s | ratio of best times | ratio to import (median) | goal | peak "
      "memory | x file |\n");
  std::printf("|---|---:|---:|---:|---:|---|---:|---:|\n");
  bool all_met = true;
  for (const Run& run : runs) {
    const double rate = file_mb / run.best.seconds;
    std::vector<double> ratios;
    for (std::size_t round = 0; round < run.seconds.size(); ++round) {
      ratios.push_back(runs[0].seconds[round] / run.seconds[round]);
    }
    const double ratio = Median(ratios);
    const bool memory_met = static_cast<double>(run.best.peak_bytes) <= memory_goal;
    const bool speed_met = ratio >= run.goal_ratio;
    all_met = all_met && memory_met && speed_met;
    char goal[64] = "baseline";
    if (run.goal_ratio > 0) {
      std::snprintf(goal, sizeof goal, ">= %.1f %s, memory %s", run.goal_ratio,
                    speed_met ? "met" : "NOT MET", memory_met ? "met" : "NOT MET");
    }
    std::printf("| %s | %.2f s | %.0f | %.2f | %.2f | %s | %.0f MiB | %.2f |\n", run.label,
                run.best.seconds, rate, runs[0].best.seconds / run.best.seconds, ratio, goal,
                static_cast<double>(run.best.peak_bytes) / (1 << 20),
                static_cast<double>(run.best.peak_bytes) / static_cast<double>(file_size));
  }
  return all_met ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--import") return ImportIntoCountingSink(argv[2]);
  return ProcessBenchmarkMain(argc, argv, "pellim_dump_bench", Benchmark);
}
