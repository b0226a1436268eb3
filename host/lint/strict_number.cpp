#include "host/lint/strict_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace pellim_lint {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

StrictNumber ReadStrictNumber(std::string_view field) {
  StrictNumber number;
  const std::string_view text = TrimBlanks(field);
  number.trimmed = text;
  if (text.empty()) return number;
  // A decimal number holds one separator at most, so only text that is none can hold both.
  auto not_decimal = [&] {
    const bool both =
        text.find('.') != std::string_view::npos && text.find(',') != std::string_view::npos;
    number.form = both ? StrictNumber::kBothSeparators : StrictNumber::kNotDecimal;
    return number;
  };

  // sign? digits* (separator digits*)? with a digit somewhere, then (e sign? digits+)? in one
  // pass, which gathers the significant digits as an integer while they fit, how many of them
  // follow the point, and the order of magnitude of the first.
  const char* q = text.data();
  const char* const text_end = q + text.size();
  if (*q == '+' || *q == '-') ++q;
  std::uint64_t mantissa = 0;
  int significant = 0;
  int fraction_digits = 0;
  std::int64_t integer_digits = 0;     // after leading zeros
  std::int64_t zeros_after_point = 0;  // before the first significant digit
  bool any_digit = false;
  auto take = [&](char c, bool after_point) {
    if (++significant <= 19) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (after_point) ++fraction_digits;
    }
  };
  while (q < text_end && *q == '0') {
    ++q;
    any_digit = true;
  }
  for (; q < text_end && IsDigit(*q); ++q) {
    any_digit = true;
    ++integer_digits;
    take(*q, false);
  }
  if (q < text_end && (*q == '.' || *q == ',')) {
    ++q;
    if (significant == 0) {
      for (; q < text_end && *q == '0'; ++q) {
        any_digit = true;
        ++zeros_after_point;
      }
    }
    for (; q < text_end && IsDigit(*q); ++q) {
      any_digit = true;
      take(*q, true);
    }
  }
  if (!any_digit) return not_decimal();
  std::int64_t exponent = 0;
  if (q < text_end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negative_exponent = false;
    if (q < text_end && (*q == '+' || *q == '-')) negative_exponent = *q++ == '-';
    if (q == text_end || !IsDigit(*q)) return not_decimal();
    for (; q < text_end && IsDigit(*q); ++q) {
      // Saturating: an exponent of a million digits is as far out of range as one of ten.
      if (exponent < 100'000'000) exponent = exponent * 10 + (*q - '0');
    }
    if (negative_exponent) exponent = -exponent;
  }
  if (q != text_end) return not_decimal();
  number.form = StrictNumber::kDecimal;
  // Leading zeros are skipped, so a significant digit is there only when one is not 0.
  number.nonzero = significant > 0;

  const bool negative = text[0] == '-';
  if (!number.nonzero) {
    number.value = negative ? -0.0 : 0.0;
    return number;
  }
  // An integer of at most 53 bits times or over a power of ten up to 1e22 is rounded once, so
  // it is the correctly rounded value: most fields take this road and no conversion call.
  const std::int64_t power = exponent - fraction_digits - zeros_after_point;
  if (significant <= 19 && mantissa <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double value = static_cast<double>(mantissa);
    value = power < 0 ? value / kPowers[-power] : value * kPowers[power];
    number.value = negative ? -value : value;
    return number;
  }

  std::string normal(text.substr(text[0] == '+' ? 1 : 0));
  for (char& c : normal) {
    if (c == ',') c = '.';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (error == std::errc::result_out_of_range ||
      (error == std::errc{} && number.nonzero && (value == 0 || std::isinf(value)))) {
    // The order of magnitude of the first significant digit decides which way it fell out.
    const std::int64_t magnitude = integer_digits > 0 ? integer_digits : -zeros_after_point;
    number.range = magnitude + exponent > 0 ? StrictNumber::kOverflow : StrictNumber::kUnderflow;
  } else if (error == std::errc{} && end == normal.data() + normal.size()) {
    number.value = value;
  } else {
    number.form = StrictNumber::kNotDecimal;  // what the grammar let through, from_chars did not
  }
  return number;
}

std::string NumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, error == std::errc{} ? end : text);
}

}  // namespace pellim_lint
