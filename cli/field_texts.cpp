#include "cli/field_texts.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pellim_cli {

namespace {

constexpr std::array<std::uint64_t, 20> kWholePowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The count of decimal digits of value: from its bit length (1233 / 4096 is just below
// log10(2)), one too few at most, which one comparison corrects.
// Zero has one digit, as one has.
std::size_t DecimalDigits(std::uint64_t value) {
  value |= 1;
  const auto bits = static_cast<std::size_t>(64 - std::countl_zero(value));
  const std::size_t guess = (bits * 1233) >> 12;
  return guess + 1 - (value < kWholePowersOfTen[guess] ? 1 : 0);
}

// "00" to "99", so that digits are written two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the last count digits of value (with leading zeros) to end back towards the start,
// and leaves in value the digits before them.
char* WriteDigitsBackwards(std::uint64_t& value, std::size_t count, char* end) {
  for (; count >= 2; count -= 2, value /= 100) {
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * (value % 100)], 2);
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return end;
}

#if FLT_EVAL_METHOD != 0

// The rounding and the read-back test below need arithmetic rounded to double at every step,
// which the x87 registers of a 32-bit build do not give; there std::to_chars does it all.
bool FixedShortest(double, NumberBuffer&, std::size_t&) { return false; }

#else

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Below 2^48 a product v * 10^k is within 1/64 of its exact value, and the values that read
// back as v, scaled by 10^k, span less than 1/16: at most one whole number.
constexpr double kExactScaleLimit = 281474976710656.0;  // 2^48
constexpr double kRoundingShift = 4503599627370496.0;   // 2^52

// The digits and the count k of decimals of the text with at most `decimals` decimals that
// reads back as magnitude, when there is one; magnitude * 10^decimals must be below 2^48.
// With K decimals, the whole number nearest to v * 10^K is the digits of any text of at most
// K decimals that reads back as v, followed by zeros; without those zeros it has the fewest
// decimals k, and it is the answer when digits / 10^k, correctly rounded as reading the text
// is, gives v back.
bool DigitsOfDecimals(double magnitude, std::size_t decimals, std::uint64_t& digits,
                      std::size_t& k) {
  const double scaled = magnitude * kPowersOfTen[decimals];
  // Rounds to the nearest whole number, ties to even, as nearbyint does, without a call.
  const double whole = (scaled + kRoundingShift) - kRoundingShift;
  // A whole number that reads back lies within 1/32 + 1/64 of the product.
  if (std::fabs(scaled - whole) > 0.05) return false;
  // Below 2^48 both ways between the double and the integer are exact; through a signed
  // integer they are one instruction each.
  digits = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
  k = decimals;
  for (; k >= 2 && digits % 100 == 0; k -= 2) digits /= 100;
  if (k >= 1 && digits % 10 == 0) --k, digits /= 10;
  return static_cast<double>(static_cast<std::int64_t>(digits)) / kPowersOfTen[k] == magnitude;
}

// Most numbers of a data file have one to three decimals, like 1234.56: their text is read off
// the whole number nearest to v * 1000 (see DigitsOfDecimals), and with a decimal at all the
// fixed notation is never longer than the scientific one here (v >= 0.001 keeps the leading
// zeros of the fraction at two). False, with nothing written, for any other value, whole
// numbers among them.
bool FewDecimalsText(double value, double magnitude, NumberBuffer& buffer, std::size_t& length) {
  if (!(magnitude >= 1e-3 && magnitude < kExactScaleLimit / 1000)) return false;
  const double scaled = magnitude * 1000;
  const double whole = (scaled + kRoundingShift) - kRoundingShift;
  if (std::fabs(scaled - whole) > 0.05) return false;
  const auto thousandths = static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
  std::uint64_t integer = thousandths / 1000;
  const auto fraction = static_cast<std::uint32_t>(thousandths % 1000);
  if (fraction == 0) return false;
  const std::size_t k = fraction % 100 == 0 ? 1 : fraction % 10 == 0 ? 2 : 3;
  std::uint64_t decimals = k == 1 ? fraction / 100 : k == 2 ? fraction / 10 : fraction;
  const std::uint64_t digits = integer * kWholePowersOfTen[k] + decimals;
  if (static_cast<double>(static_cast<std::int64_t>(digits)) / kPowersOfTen[k] != magnitude) {
    return false;
  }
  char* out = buffer.data();
  if (std::signbit(value)) *out++ = '-';
  const std::size_t integer_digits = DecimalDigits(integer);
  char* const point = out + integer_digits;
  WriteDigitsBackwards(integer, integer_digits, point);
  *point = '.';
  char* const end = point + 1 + k;
  WriteDigitsBackwards(decimals, k, end);
  length = static_cast<std::size_t>(end - buffer.data());
  return true;
}

// The shortest text of any other value in the fixed notation: K is as large as keeps
// v * 10^K below 2^48, which finds any text of at most K decimals that reads back. That text,
// or false when std::to_chars would write something else: the scientific notation when it is
// shorter, more decimals than K, a value outside the range.
bool FixedShortest(double value, NumberBuffer& buffer, std::size_t& length) {
  const double magnitude = std::fabs(value);
  if (FewDecimalsText(value, magnitude, buffer, length)) return true;
  if (!(magnitude >= 1e-5) || magnitude >= kExactScaleLimit) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  // magnitude < 2^(binary_exponent + 1); 78913 / 2^18 is just below log10(2).
  const int binary_exponent = static_cast<int>(bits >> 52) - 1023;
  const auto decimals = static_cast<std::size_t>(((47 - binary_exponent) * 78913) >> 18);
  if (decimals >= std::size(kPowersOfTen)) return false;
  std::uint64_t digits = 0;
  std::size_t k = 0;
  if (!DigitsOfDecimals(magnitude, decimals, digits, k)) return false;

  const std::size_t digit_count = DecimalDigits(digits);
  // Significant digits, and the exponent of the first, for the scientific form's length.
  std::size_t significant = digit_count;
  if (k == 0) {
    for (std::uint64_t rest = digits; rest % 10 == 0 && significant > 1; rest /= 10) {
      --significant;
    }
  }
  const long exponent = static_cast<long>(digit_count) - 1 - static_cast<long>(k);
  const std::size_t exponent_digits = std::labs(exponent) >= 100 ? 3 : 2;
  const std::size_t scientific = 1 + (significant > 1 ? significant : 0) + 2 + exponent_digits;
  const std::size_t integer_digits = digit_count > k ? digit_count - k : 1;
  const std::size_t fixed = integer_digits + (k > 0 ? 1 + k : 0);
  if (fixed > scientific) return false;

  char* out = buffer.data();
  if (std::signbit(value)) *out++ = '-';
  char* end = out + fixed;
  std::uint64_t rest = digits;
  char* point = end;
  if (k > 0) {
    point = WriteDigitsBackwards(rest, k, end) - 1;
    *point = '.';
  }
  WriteDigitsBackwards(rest, integer_digits, point);
  length = static_cast<std::size_t>(end - buffer.data());
  return true;
}

#endif

}  // namespace

std::string_view NumberText(double value, NumberBuffer& buffer) {
  std::size_t length = 0;
  if (FixedShortest(value, buffer, length)) return std::string_view(buffer.data(), length);
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

std::string_view IntegerText(std::int64_t value, NumberBuffer& buffer) {
  // Line numbers and kinds: digits written two at a time, no sign to think of.
  if (value >= 0) {
    auto digits = static_cast<std::uint64_t>(value);
    const std::size_t count = DecimalDigits(digits);
    WriteDigitsBackwards(digits, count, buffer.data() + count);
    return std::string_view(buffer.data(), count);
  }
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void FieldTexts::Fill(std::string_view file, const Record& record) {
  code_ = record.code;
  fields_[0] = file;
  fields_[1] = IntegerText(record.line, line_);
  fields_[2] = std::string_view(&code_, 1);
  fields_[3] = record.name;
  const std::optional<double>* numbers[] = {&record.value, &record.value_a, &record.value_b};
  for (std::size_t i = 0; i < 3; ++i) {
    fields_[4 + i] = *numbers[i] ? NumberText(**numbers[i], numbers_[i]) : std::string_view();
  }
  fields_[7] = record.kind ? IntegerText(*record.kind, kind_) : std::string_view();
}

}  // namespace pellim_cli
