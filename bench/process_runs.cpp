#include "bench/process_runs.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace fs = std::filesystem;

Measurement RunProgram(const std::vector<std::string>& arguments, const fs::path& out) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen(out.c_str(), "wb", stdout) == nullptr) _exit(126);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (child < 0) throw std::runtime_error("cannot start " + arguments[0]);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed with status " +
                             std::to_string(WEXITSTATUS(status)));
  }
  return {std::chrono::duration<double>(end - start).count(),
          static_cast<std::int64_t>(usage.ru_maxrss) * 1024};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int ProcessBenchmarkMain(int argc, char** argv, const char* name, ProcessBenchmark benchmark) {
  int megabytes = 128;
  int rounds = 5;
  fs::path folder =
      fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 < argc && option == "--megabytes") {
      megabytes = std::atoi(argv[i + 1]);
    } else if (i + 1 < argc && option == "--rounds") {
      rounds = std::atoi(argv[i + 1]);
    } else if (i + 1 < argc && option == "--folder") {
      folder = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--megabytes N] [--rounds N] [--folder DIR]\n", name);
      return 2;
    }
  }
  if (megabytes <= 0 || megabytes > 2047 || rounds <= 0) {
    std::fprintf(stderr, "%s: --megabytes takes 1 to 2047, --rounds 1 or more\n", name);
    return 2;
  }
  int status = 1;
  try {
    status = benchmark(megabytes, rounds, folder);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", name, error.what());
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
