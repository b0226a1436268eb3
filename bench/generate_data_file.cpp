// pellim_generate: writes a realistic data file for benchmarks and trials.
//   pellim_generate MEGABYTES OUTPUT [--crlf] [--seed N]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/data_file_generator.h"

// Checks the whole command line before writing anything, so a bad argument exits with 2 and leaves
// OUTPUT untouched; an exception while writing exits with 1.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: pellim_generate MEGABYTES OUTPUT [--crlf] [--seed N]\n", stderr);
    return 2;
  }
  const long megabytes = std::strtol(argv[1], nullptr, 10);
  // strtol gives 0 for text without a leading number, so this rejects words as well as zero and
  // negatives.
  if (megabytes <= 0) {
    std::fputs("pellim_generate: MEGABYTES must be a positive number\n", stderr);
    return 2;
  }
  LineEnd line_end = LineEnd::kLf;
  std::uint32_t seed = 1;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--crlf") {
      line_end = LineEnd::kCrLf;
    } else if (option == "--seed" && i + 1 < argc) {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "pellim_generate: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  try {
    // Widened before the shift, since 2048 << 20 is 2^31, too large for a 32-bit long.
    WriteDataFile(argv[2], static_cast<std::uint64_t>(megabytes) << 20, line_end, seed);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pellim_generate: %s\n", error.what());
    return 1;
  }
  return 0;
}
