// Differential check of ParseNumber: for every field in decimal notation its value must be
// bit for bit what atof gives for the rewritten text. Other forms (hex, inf, nan) may differ
// by design, so they are not compared; every input must still parse without a fault. And
// ReadNumberAsWritten, the record reader's way, must give what ParseNumber gives, in every form.

#include <bit>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/number_reading.h"
#include "text/text_operations.h"

namespace {

using Text::DecimalPoint;
using Text::ReadNumberAsWritten;

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// After white space and a sign, hex ("0x") and the words "inf" and "nan" are the forms atof
// reads that a data file's decimal columns never hold.
bool IsDecimalForm(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return true;
  const char c = text[i];
  if (c == 'i' || c == 'I' || c == 'n' || c == 'N') return false;
  if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The numeric locale the environment names (LC_NUMERIC=de_DE.UTF-8 for a ',' decimal point):
  // every check below holds under any locale.
  static const bool kLocaleTaken = std::setlocale(LC_NUMERIC, "") != nullptr;
  (void)kLocaleTaken;
  std::string field(reinterpret_cast<const char*>(data), size);
  // ReadNumberAsWritten reads the field in place, as a view into a line that goes on after it, and
  // must give exactly what ParseNumber gives for a copy, in every form.
  const std::string line = field + "12345678";
  const double read = ReadNumberAsWritten(std::string_view(line).substr(0, size));
  const double value = ParseNumber(field);
  if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(value) &&
      !(read != read && value != value)) {
    std::fprintf(stderr, "ReadNumberAsWritten read \"%s\" as %.17g, ParseNumber as %.17g\n",
                 line.substr(0, size).c_str(), read, value);
    std::abort();
  }
  if (!IsDecimalForm(field)) return 0;
  // atof reads up to the first NUL, as ParseNumber must.
  const double reference = std::atof(field.c_str());
  if (value != value && reference != reference) return 0;
  if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(reference)) {
    std::fprintf(stderr, "ParseNumber read \"%s\" as %.17g, atof as %.17g\n", field.c_str(), value,
                 reference);
    std::abort();
  }
  return 0;
}
