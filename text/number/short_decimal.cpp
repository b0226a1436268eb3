#include "text/number/short_decimal.h"

#include <cfloat>
#include <cstdint>

#include "text/number/exact_powers.h"

namespace Text::Number {
namespace {

constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxSignificantDigits = 19;  // 10^19 - 1 still fits 64 bits
// Exponents beyond this leave the fast path anyway; capping keeps the sum from overflowing.
constexpr std::int64_t kExponentCap = 100000;

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
int DigitOf(char c) { return c - '0'; }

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

}  // namespace

std::optional<double> ReadShortDecimal(const char* p, const char* const end, char point) {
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

}  // namespace Text::Number
