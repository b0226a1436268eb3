// Number fields of the data file, written with '.' or ',' as decimal separator. ParseNumber
// runs once or twice per record, so the common short decimal field is read here by hand,
// without allocating; every other form goes to atof, whose value is the reference.

#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "text/text_operations.h"

#ifdef __GLIBC__
#include <langinfo.h>
#endif

namespace {

// Every power of ten up to 1e22 is exact in a double (5^22 < 2^53).
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t kMaxFastPower = 22;
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxSignificantDigits = 19;  // 10^19 - 1 still fits 64 bits
// Exponents beyond this leave the fast path anyway; capping keeps the sum from overflowing.
constexpr std::int64_t kExponentCap = 100000;

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
int DigitOf(char c) { return c - '0'; }

// One multiply or divide of exact operands rounds once, to the correctly rounded value that
// atof gives (Clinger's fast path). That holds only where double arithmetic is done in
// double: with x87 extended precision (32-bit Windows without SSE2 code) the result would be
// rounded twice, so there only products that are exact integers take the fast path.
std::optional<double> ScaleExactly(std::uint64_t mantissa, std::int64_t exponent) {
  if (mantissa > kMaxExactMantissa || exponent < -kMaxFastPower || exponent > kMaxFastPower) {
    return std::nullopt;
  }
#if FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1
  const double m = static_cast<double>(mantissa);
  return exponent < 0 ? m / kPowersOfTen[-exponent] : m * kPowersOfTen[exponent];
#else
  if (exponent < 0) return std::nullopt;
  std::uint64_t scaled = mantissa;
  for (std::int64_t i = 0; i < exponent; ++i) {
    if (scaled > kMaxExactMantissa / 10) return std::nullopt;
    scaled *= 10;
  }
  return static_cast<double>(scaled);
#endif
}

// The value of the decimal number at the start of [p, end) with point as decimal point, as
// atof reads it, when it is short enough to be computed exactly; nullopt when atof must decide.
std::optional<double> ParseShortDecimal(const char* p, const char* const end, char point) {
  while (p != end && IsCSpace(*p)) ++p;
  // A locale other than "C" may count a byte above 0x7F as white space and read past it.
  if (p != end && static_cast<unsigned char>(*p) >= 0x80) return std::nullopt;

  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }

  std::uint64_t mantissa = 0;
  std::int64_t exponent = 0;
  int significant = 0;
  bool any_digit = false;
  const auto take_digit = [&](char c) {
    any_digit = true;
    if (mantissa == 0 && c == '0') return true;  // leading zeros are not significant
    if (++significant > kMaxSignificantDigits) return false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(DigitOf(c));
    return true;
  };
  for (; p != end && IsDigit(*p); ++p) {
    if (!take_digit(*p)) return std::nullopt;
  }
  if (p != end && *p == point) {
    for (++p; p != end && IsDigit(*p); ++p) {
      if (!take_digit(*p)) return std::nullopt;
      --exponent;
    }
  }
  // No digit: atof converts nothing and gives +0, whatever sign stood there.
  if (!any_digit) return 0.0;
  if (mantissa == 0) return negative ? -0.0 : 0.0;

  // The exponent counts only with at least one digit; "12e" and "12e+" read as 12.
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exponent_negative = false;
    if (q != end && (*q == '+' || *q == '-')) {
      exponent_negative = *q == '-';
      ++q;
    }
    if (q != end && IsDigit(*q)) {
      std::int64_t written = 0;
      for (; q != end && IsDigit(*q); ++q) {
        if (written < kExponentCap) written = written * 10 + DigitOf(*q);
      }
      exponent += exponent_negative ? -written : written;
    }
  }

  const auto magnitude = ScaleExactly(mantissa, exponent);
  if (!magnitude) return std::nullopt;
  return negative ? -*magnitude : *magnitude;
}

// The decimal point text of the runtime's current numeric locale, the one atof obeys. glibc's
// localeconv fills in the whole numeric and monetary record on every call, a third of the
// time of a parse; nl_langinfo reads the same text of the same locale directly.
const char* CurrentDecimalPoint() {
#ifdef __GLIBC__
  return nl_langinfo(RADIXCHAR);
#else
  return std::localeconv()->decimal_point;
#endif
}

}  // namespace

double ParseNumber(std::string& s) {
  const char* const decimal_point = CurrentDecimalPoint();
  const char point = decimal_point[0];
  // Written without a branch per byte, so the compiler can rewrite a whole field at once.
  for (char& c : s) c = (c == '.' || c == ',') ? point : c;
  // A decimal point of more than one byte (or none) is left to atof, which knows it whole.
  if (point != '\0' && decimal_point[1] == '\0') {
    if (const auto value = ParseShortDecimal(s.data(), s.data() + s.size(), point)) return *value;
  }
  return std::atof(s.c_str());
}
