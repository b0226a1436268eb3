// ParseNumber against atof on the value columns of typical data-file lines (11 characters).
// Both get the same fields; atof gets them already rewritten to '.', as ParseNumber hands
// them on, so the difference is the parsing alone plus ParseNumber's rewrite. The fields of a
// generated data file, many and in no order a branch predictor could learn, show what the
// import meets; ReadNumber is how the record reader reads them, straight from the line.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/data_file_generator.h"
#include "text/text_operations.h"

namespace {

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
  for (auto _ : state) {
    for (const std::string& field : fields) benchmark::DoNotOptimize(ReadNumber(field));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(fields.size()));
}
BENCHMARK(BM_ReadNumberOfGeneratedFields);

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

}  // namespace

BENCHMARK_MAIN();
