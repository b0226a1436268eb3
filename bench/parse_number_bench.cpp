// ParseNumber against atof on the value columns of typical data-file lines (11 characters).
// Both get the same fields; atof gets them already rewritten to '.', as ParseNumber hands
// them on, so the difference is the parsing alone plus ParseNumber's rewrite.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
