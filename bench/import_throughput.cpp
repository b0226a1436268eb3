// pellim_import_throughput: the whole import as a host makes it, against the speed of merely
// reading the same file.
//
//   pellim_import_throughput [--rounds N] FILE...
//
// For each file, in one process, it alternates two runs N times (5 by default): the baseline
// reads the file with one read into a fresh buffer and counts its line feeds with memchr; the
// import loads nothing new but calls Import of the plug-in made by Pellim.so / Pellim.dll's
// CreatePluginOblen (from this program's folder) with a sink that counts what it receives.
// It prints the median MB/s of both (the baseline's only where a buffer of the file's size can
// be had), the median of the per-round ratios, the median time from
// the call of Import to the sink's SetSize (the pass that finds the text's size, before which a
// host can show no progress), and the import's extra peak memory (resident set, measured on a
// first import of the file) in MiB.
// Built for Windows, the same program gives the DLL's figures under Wine.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "abi/call_plugin.h"
#include "abi/import_sink.h"
#include "host/plugin_module.h"

#ifdef _WIN32
// psapi's record, declared here as kernel32 exports its reader since Windows 7.
struct ProcessMemoryCounters {
  DWORD cb;
  DWORD PageFaultCount;
  SIZE_T PeakWorkingSetSize;
  SIZE_T WorkingSetSize;
  SIZE_T QuotaPeakPagedPoolUsage;
  SIZE_T QuotaPagedPoolUsage;
  SIZE_T QuotaPeakNonPagedPoolUsage;
  SIZE_T QuotaNonPagedPoolUsage;
  SIZE_T PagefileUsage;
  SIZE_T PeakPagefileUsage;
};
extern "C" __declspec(dllimport) BOOL WINAPI
    K32GetProcessMemoryInfo(HANDLE process, ProcessMemoryCounters* counters, DWORD size);
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Counts and folds in everything it receives, so no call can be left out unseen; the totals
// are printed, and they tell that the import read what the baseline counted.
class CountingSink : public IImportSink {
 public:
  void PELLIM_CALL SetSize(std::int32_t size) override {
    size_ = size;
    sized_at_ = std::chrono::steady_clock::now();
  }
  void PELLIM_CALL SetPosition(std::int32_t position) override {
    ++lines_;
    position_ = position;
  }
  void PELLIM_CALL Finish() override { ++finished_; }
  bool PELLIM_CALL CanContinue() override { return true; }
  void PELLIM_CALL SetSourceName(const char* name) override { fold_ += name[0]; }
  void PELLIM_CALL SetMode(std::int32_t mode) override { fold_ += static_cast<unsigned>(mode); }
  void PELLIM_CALL BeginRecord() override { ++calls_; }
  void PELLIM_CALL EndRecord() override { ++records_; }
  void PELLIM_CALL SetName(const char* name) override {
    fold_ += static_cast<unsigned char>(name[0]);
  }
  void PELLIM_CALL SetValue(double value) override { Fold(value); }
  void PELLIM_CALL SetValueA(double value) override { Fold(value); }
  void PELLIM_CALL SetValueB(double value) override { Fold(value); }
  void PELLIM_CALL SetKind(std::int32_t kind) override { fold_ += static_cast<unsigned>(kind); }

  std::uint64_t lines() const { return lines_; }
  std::uint64_t records() const { return records_; }
  std::uint64_t fold() const { return fold_ + calls_; }
  bool complete() const { return finished_ == 1 && position_ == size_; }
  std::chrono::steady_clock::time_point sized_at() const { return sized_at_; }

 private:
  void Fold(double value) { fold_ = (fold_ ^ std::bit_cast<std::uint64_t>(value)) * 31; }

  std::int32_t size_ = -1, position_ = 0;
  std::uint64_t lines_ = 0, records_ = 0, calls_ = 0, fold_ = 0, finished_ = 0;
  std::chrono::steady_clock::time_point sized_at_{};
};

// The resident set now and at its highest since the last reset, in bytes.
struct Resident {
  std::uint64_t now = 0, peak = 0;
};

#ifdef _WIN32
// The peak cannot be reset on Windows: only the first file's figure is the import's own.
bool ResetPeak() { return false; }
Resident ReadResident() {
  ProcessMemoryCounters counters{};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return {};
  return {counters.WorkingSetSize, counters.PeakWorkingSetSize};
}
#else
// Writing 5 to clear_refs resets the peak resident set (VmHWM) to the current one.
bool ResetPeak() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file == nullptr) return false;
  const bool done = std::fputs("5", file) >= 0;
  return std::fclose(file) == 0 && done;
}
Resident ReadResident() {
  Resident resident;
  std::FILE* file = std::fopen("/proc/self/status", "r");
  if (file == nullptr) return resident;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    unsigned long long kib = 0;
    if (std::sscanf(line, "VmRSS: %llu kB", &kib) == 1) resident.now = kib * 1024;
    if (std::sscanf(line, "VmHWM: %llu kB", &kib) == 1) resident.peak = kib * 1024;
  }
  std::fclose(file);
  return resident;
}
#endif

// The baseline: one read of the whole file into a fresh buffer, then its line feeds counted.
// Nothing when no buffer of the file's size can be had (a large file in a 32-bit process).
std::optional<std::uint64_t> ReadAndCountLines(const std::filesystem::path& path) {
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::unique_ptr<char[]> buffer;
  try {
    buffer = std::make_unique_for_overwrite<char[]>(size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path.string());
  const std::size_t read = std::fread(buffer.get(), 1, size, file);
  std::fclose(file);
  if (read != size) throw std::runtime_error("cannot read " + path.string());
  std::uint64_t lines = 0;
  const char* p = buffer.get();
  const char* const end = p + size;
  while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    ++lines;
    p = static_cast<const char*>(found) + 1;
  }
  return lines;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Import {
  CountingSink sink;
  double seconds = 0;
  double seconds_to_size = 0;
};

Import RunImport(Plugin::IOblenBasedMIP* plugin, const std::wstring& path) {
  Import run;
  const auto start = Clock::now();
  Plugin::CallPlugin([&] { plugin->Import(path.c_str(), &run.sink); });
  run.seconds = Seconds(Clock::now() - start);
  run.seconds_to_size = Seconds(run.sink.sized_at() - start);
  if (!run.sink.complete()) throw std::runtime_error("the import did not reach its end");
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(argument);
    }
  }
  if (files.empty()) {
    std::fputs("usage: pellim_import_throughput [--rounds N] FILE...\n", stderr);
    return 2;
  }

  try {
    Host::PluginModule module{Host::ModuleBesideProgram()};
    Plugin::IOblenBasedMIP* const plugin = module.NewObject();
    std::printf("%-28s %8s %10s %10s %7s %9s %11s %9s\n", "file", "MB", "read MB/s", "import MB/s",
                "ratio", "sized ms", "extra peak", "lines");
    bool first = true;
    for (const auto& file : files) {
      const std::wstring path = file.wstring();
      const double megabytes = static_cast<double>(std::filesystem::file_size(file)) / (1 << 20);

      // The extra memory, from a first import the baseline's buffer has not yet raised the
      // peak for.
      const bool reset = ResetPeak();
      const Resident before = ReadResident();
      const Import measured = RunImport(plugin, path);
      const Resident after = ReadResident();
      const bool peak_known = reset || first;
      const double extra_peak =
          (static_cast<double>(after.peak) - static_cast<double>(before.now)) / (1 << 20);

      std::vector<double> read_speeds, import_speeds, ratios, sized;
      const std::uint64_t lines = measured.sink.lines();
      for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        const std::optional<std::uint64_t> counted = ReadAndCountLines(file);
        const double read_seconds = Seconds(Clock::now() - start);
        const Import run = RunImport(plugin, path);
        if (run.sink.fold() != measured.sink.fold() || (counted && *counted != lines)) {
          throw std::runtime_error("the imports of " + file.string() + " differ");
        }
        if (counted) {
          read_speeds.push_back(megabytes / read_seconds);
          ratios.push_back(read_seconds / run.seconds);
        }
        import_speeds.push_back(megabytes / run.seconds);
        sized.push_back(run.seconds_to_size * 1e3);
      }
      char peak_text[32] = "-";
      if (peak_known) std::snprintf(peak_text, sizeof peak_text, "%.1f MiB", extra_peak);
      // Without a baseline (no buffer of the file's size here) its columns stay empty.
      char read_text[16] = "-", ratio_text[16] = "-";
      if (!read_speeds.empty()) {
        std::snprintf(read_text, sizeof read_text, "%.0f", Median(read_speeds));
        std::snprintf(ratio_text, sizeof ratio_text, "%.3f", Median(ratios));
      }
      std::printf("%-28s %8.1f %10s %10.0f %7s %9.0f %11s %9" PRIu64 "\n",
                  file.filename().string().c_str(), megabytes, read_text, Median(import_speeds),
                  ratio_text, Median(sized), peak_text, lines);
      std::fflush(stdout);
      first = false;
    }
    plugin->Release();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pellim_import_throughput: %s\n", error.what());
    return 1;
  }
  return 0;
}
