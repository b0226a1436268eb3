// ParseNumber against atof on the value columns of typical data-file lines (11 characters).
// Both get the same fields; atof gets them already rewritten to '.', as ParseNumber hands
// them on, so the difference is the parsing alone plus ParseNumber's rewrite. The fields of a
// generated data file, many and in no order a branch predictor could learn, show what the
// import meets; ReadNumberAsWritten is how the record reader reads them, straight from the line,
// with the runtime's decimal point taken once (as the import takes it once for all its lines).
//
// Before the benchmarks run, every generated field is checked to read bit for bit as atof
// reads its rewritten text, under the "C" locale and under one whose decimal point is ','
// (when one is installed). After them, the goal's ratio is taken in rounds that time
// ReadNumberAsWritten and atof on the generated fields in turns, so that both see the same load,
// and its median is printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/data_file_generator.h"
#include "text/number_reading.h"
#include "text/text_operations.h"

namespace {

using Text::DecimalPoint;
using Text::ReadNumberAsWritten;

const std::vector<std::string>& Fields() {
  static const std::vector<std::string> fields = {
      "   12,5    ", "-1234.5678 ", "0.000123456", "       1,25", "1013,25    ",
      "  -0,5     ", "42         ", "99999.99999", "3.14159    ", "1,5e3      ",
  };
  return fields;
}

void BM_ParseNumber(benchmark::State& state) {
  std::vector<std::string> fields = Fields();
  for (auto _ : state) {
    for (std::string& field : fields) benchmark::DoNotOptimize(ParseNumber(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ParseNumber);

void BM_Atof(benchmark::State& state) {
  std::vector<std::string> fields = Fields();
  for (std::string& field : fields) ParseNumber(field);  // the '.' form atof can read
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(std::atof(field.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_Atof);

// A field copied from the line and parsed, as the record reader does it: the copy stays in
// the small-string buffer, so this too allocates nothing.
void BM_ParseNumberOfAFreshField(benchmark::State& state) {
  const std::vector<std::string>& fields = Fields();
  for (auto _ : state) {
    for (const std::string& line_field : fields) {
      std::string field = line_field;
      benchmark::DoNotOptimize(ParseNumber(field));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ParseNumberOfAFreshField);

// The value columns of the records of a generated 1 MB data file.
const std::vector<std::string>& GeneratedFields() {
  static const std::vector<std::string> fields = [] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "pellim-parse-number-bench.L";
    WriteDataFile(path, 1 << 20, LineEnd::kLf);
    std::vector<std::string> out;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    char line[256];
    while (file != nullptr && std::fgets(line, sizeof line, file)) {
      const std::string_view text(line);
      if (text.size() > 18 && text[0] == 'M') out.emplace_back(text.substr(7, 11));
      if (text.size() > 29 && (text[0] == 'G' || text[0] == 'I' || text[0] == 'K')) {
        out.emplace_back(text.substr(7, 11));
        out.emplace_back(text.substr(18, 11));
      }
    }
    if (file != nullptr) std::fclose(file);
    std::filesystem::remove(path);
    return out;
  }();
  return fields;
}

void BM_ReadNumberOfGeneratedFields(benchmark::State& state) {
  const std::vector<std::string>& fields = GeneratedFields();
  const DecimalPoint point = DecimalPoint::OfCurrentLocale();
  for (auto _ : state) {
    for (const std::string& field : fields)
      benchmark::DoNotOptimize(ReadNumberAsWritten(field, point));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ReadNumberOfGeneratedFields);

// The same, asking the runtime for its decimal point at every field.
void BM_ReadNumberInTheCurrentLocaleOfGeneratedFields(benchmark::State& state) {
  const std::vector<std::string>& fields = GeneratedFields();
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(ReadNumberAsWritten(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ReadNumberInTheCurrentLocaleOfGeneratedFields);

void BM_ParseNumberOfGeneratedFields(benchmark::State& state) {
  std::vector<std::string> fields = GeneratedFields();
  for (auto _ : state) {
    for (std::string& field : fields) benchmark::DoNotOptimize(ParseNumber(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ParseNumberOfGeneratedFields);

void BM_AtofOfGeneratedFields(benchmark::State& state) {
  std::vector<std::string> fields = GeneratedFields();
  for (std::string& field : fields) ParseNumber(field);
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(std::atof(field.c_str()));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_AtofOfGeneratedFields);

// Every generated field, read by ReadNumberAsWritten (in both forms) and by ParseNumber, against
// atof of the text that ParseNumber rewrites it to, bit for bit. The number of differing fields.
int CountDifferencesFromAtof() {
  int differences = 0;
  const DecimalPoint point = DecimalPoint::OfCurrentLocale();
  for (const std::string& field : GeneratedFields()) {
    std::string rewritten = field;
    const double parsed = ParseNumber(rewritten);
    const auto reference = std::bit_cast<std::uint64_t>(std::atof(rewritten.c_str()));
    if (std::bit_cast<std::uint64_t>(parsed) != reference ||
        std::bit_cast<std::uint64_t>(ReadNumberAsWritten(field)) != reference ||
        std::bit_cast<std::uint64_t>(ReadNumberAsWritten(field, point)) != reference) {
      if (differences++ < 5)
        std::fprintf(stderr, "field \"%s\" differs from atof\n", field.c_str());
    }
  }
  return differences;
}

// Checks the values under "C" and under a ',' locale; false when any field differs.
bool ValuesAreAtofs() {
  std::setlocale(LC_NUMERIC, "C");
  int differences = CountDifferencesFromAtof();
  const char* comma_locale = nullptr;
  for (const char* name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      comma_locale = name;
      break;
    }
  }
  if (comma_locale != nullptr) differences += CountDifferencesFromAtof();
  std::setlocale(LC_NUMERIC, "C");
  std::printf("%zu generated fields: %s atof's value, under \"C\" and %s\n",
              GeneratedFields().size(), differences == 0 ? "every one reads as" : "NOT all read as",
              comma_locale != nullptr ? comma_locale : "no ',' locale (none installed)");
  return differences == 0;
}

// ReadNumberAsWritten against atof on the generated fields, in rounds that take turns: the median
// of the rounds' ratios of atof's time to ReadNumberAsWritten's.
void PrintGoalRatio(int rounds) {
  using Clock = std::chrono::steady_clock;
  const std::vector<std::string>& fields = GeneratedFields();
  std::vector<std::string> rewritten = fields;
  for (std::string& field : rewritten) ParseNumber(field);
  std::vector<double> ratios, read_ns, atof_ns;
  const DecimalPoint point = DecimalPoint::OfCurrentLocale();
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    for (const std::string& field : fields)
      benchmark::DoNotOptimize(ReadNumberAsWritten(field, point));
    const auto between = Clock::now();
    for (const std::string& field : rewritten) {
      benchmark::DoNotOptimize(std::atof(field.c_str()));
    }
    const auto end = Clock::now();
    const double count = static_cast<double>(fields.size());
    read_ns.push_back(std::chrono::duration<double, std::nano>(between - start).count() / count);
    atof_ns.push_back(std::chrono::duration<double, std::nano>(end - between).count() / count);
    ratios.push_back(atof_ns.back() / read_ns.back());
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double ratio = median(ratios);
  std::printf(
      "ReadNumberAsWritten %.1f ns, atof %.1f ns a generated field (medians of %d rounds in "
      "turns): "
      "ReadNumberAsWritten = %.2f x atof, goal >= 10 %s\n",
      median(read_ns), median(atof_ns), rounds, ratio, ratio >= 10 ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv) {
  if (!ValuesAreAtofs()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintGoalRatio(21);
  return 0;
}
