#pragma once
// What the benchmarks that time whole processes share: running a program as a child with its
// standard output to a file, its wall time and peak resident size, the median of the rounds'
// ratios, and the command line and clean-up of a benchmark over a generated data file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct Measurement {
  double seconds = 0;
  std::int64_t peak_bytes = 0;
};

// Runs the program (arguments[0]) with its standard output to out; its status must be 0, or
// it throws std::runtime_error naming the program and its status.
Measurement RunProgram(const std::vector<std::string>& arguments, const std::filesystem::path& out);

double Median(std::vector<double> values);

// The main of such a benchmark: [--megabytes N] [--rounds N] [--folder DIR], then
// benchmark(megabytes, rounds, folder), whose status it returns; the folder is removed
// afterwards, also when the benchmark throws.
using ProcessBenchmark = int (*)(int megabytes, int rounds, const std::filesystem::path& folder);
int ProcessBenchmarkMain(int argc, char** argv, const char* name, ProcessBenchmark benchmark);
