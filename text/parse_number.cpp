// Number fields of the data file, written with '.' or ',' as decimal separator. ParseNumber
// runs once or twice per record, so the common short decimal field is read here by hand,
// without allocating; every other form goes to atof, whose value is the reference.
//
// Two readers, tried in turn: the plain field of the data file's columns (blanks, a sign,
// digits with one separator) in a single pass, then every other decimal form, then atof.

#include <bit>
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "text/short_field.h"
#include "text/text_operations.h"

#ifdef __GLIBC__
#include <langinfo.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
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
#if FLT_EVAL_METHOD == 0 || FLT_EVAL_METHOD == 1
constexpr bool kScaleRoundsOnce = true;
#else
constexpr bool kScaleRoundsOnce = false;
#endif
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

#ifdef __SSE2__

// Up to 16 bytes of a field in a vector, zeros after its end, read in place with loads that
// stay inside the field (overlapping ones where it is not a multiple of their size). A field
// copied to a buffer first would make the vector's load wait for the copy's stores.
[[gnu::always_inline]] inline __m128i LoadField(const char* data, std::size_t size) {
  if (size >= 8) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data));
    // The last eight bytes, shifted down over the ones the first load has (a count of 64
    // gives zeros, as the field of exactly eight bytes needs).
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + size - 8));
    const __m128i high = _mm_srl_epi64(last, _mm_cvtsi32_si128(static_cast<int>(8 * (16 - size))));
    return _mm_unpacklo_epi64(low, high);
  }
  const std::uint64_t word = LoadShortField(data, size);
  return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(word)),
                            _mm_cvtsi32_si128(static_cast<int>(word >> 32)));
}

// A shift of each 64-bit lane by a count in a register; a count of 64 or more, negative ones
// included (they wrap to large ones), gives zeros.
__m128i ShiftLeft(__m128i v, std::uint32_t bits) {
  return _mm_sll_epi64(v, _mm_cvtsi32_si128(static_cast<int>(bits)));
}
__m128i ShiftRight(__m128i v, std::uint32_t bits) {
  return _mm_srl_epi64(v, _mm_cvtsi32_si128(static_cast<int>(bits)));
}

// The run of `length` bytes (at most 8) that ends before byte `end` of the field, in the low
// lane with its last byte highest and zeros before it. low and high hold the field's bytes
// 0-7 and 8-15 in their low lanes.
__m128i RunBefore(__m128i low, __m128i high, std::uint32_t end, std::uint32_t length) {
  const __m128i window =
      _mm_or_si128(_mm_or_si128(ShiftLeft(low, 8 * (8 - end)), ShiftRight(low, 8 * (end - 8))),
                   ShiftLeft(high, 8 * (16 - end)));
  return _mm_and_si128(window, ShiftLeft(_mm_set1_epi32(-1), 8 * (8 - length)));
}

// The value of the eight digit values in the low lane, the first in the lowest byte: pairs,
// then fours in the vector, then the two fours. At most 99999999, so it fits 32 bits.
std::uint32_t EightDigits(__m128i digits) {
  const __m128i tens =
      _mm_mullo_epi16(_mm_and_si128(digits, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10));
  const __m128i pairs = _mm_add_epi16(tens, _mm_srli_epi16(digits, 8));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 | 1 << 16));
  const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(fours));
  const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(fours, 4)));
  return first * 10000 + second;
}

// The value of eight digit values in a word, the first in the lowest byte: pairs, then fours,
// then all eight, in three multiplies.
std::uint64_t EightDigits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  return (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
          (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
         32;
}

// Which of the field's bytes (bit i for byte i, none beyond its end) are digits, blanks,
// separators ('.' or ','), signs, and of those '-'.
struct ByteClasses {
  std::uint32_t digit, blank, separator, sign, minus;
};

[[gnu::always_inline]] inline ByteClasses ClassesOf(__m128i bytes) {
  const auto mask_of = [](__m128i equal) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
  };
  const auto equal_to = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const std::uint32_t minus = mask_of(equal_to('-'));
  return {
      mask_of(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)),
      mask_of(equal_to(' ')),
      // ',' (0x2C) and '.' (0x2E) differ in one bit, which no other byte fills in to 0x2E.
      mask_of(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x02)), _mm_set1_epi8('.'))),
      minus | mask_of(equal_to('+')),
      minus,
  };
}

// The field as the columns of a data file mostly hold it: 9 to 16 bytes of blanks, an
// optional sign, then at most 8 digits with at most one separator among them, the last byte a
// digit. Both runs of digits are read from the field where they stand: last, the eight bytes
// that end the field, holds the fraction's digits at its top, and before, the eight that end
// one byte earlier, the whole digits below them. Both words are loaded before anything is
// known of the field, and the byte classes only choose bytes from them. False for any other
// field, which ParsePlainDecimal's general reading then takes.
[[gnu::always_inline]] inline bool ParseRightAligned(std::size_t size, std::uint64_t last,
                                                     std::uint64_t before,
                                                     const ByteClasses& classes, double& value) {
  const auto& [digit, blank, separator, sign, minus] = classes;
  const auto start = static_cast<std::uint32_t>(__builtin_ctz(~blank));
  const std::uint32_t whole = start + ((sign >> start) & 1);
  const std::uint32_t field = (std::uint32_t{1} << size) - 1;
  // From whole to the end: every byte a digit but at most one separator, the last a digit.
  const std::uint32_t rest = field >> whole << whole;
  const std::uint32_t separators = separator & rest;
  const auto digits = static_cast<std::uint32_t>(size) - whole - (separators != 0);
  if (((digit | separators) & rest) != rest || (separators & (separators - 1)) != 0 ||
      (separators >> (size - 1)) != 0 || digits - 1 >= 8) {
    return false;
  }
  const auto fraction_digits =
      separators != 0 ? static_cast<std::uint32_t>(size) - 1 - __builtin_ctz(separators) : 0;
  // The bytes of last from the separator's place on are the fraction's; without a separator
  // all eight are last's. Below them, before's bytes, one place further from the end, are
  // the whole digits. Of the result, the top `digits` bytes are the number's.
  const std::uint32_t from_last = separators != 0 ? fraction_digits : 8;
  const std::uint64_t last_bytes = ~std::uint64_t{0} << (64 - 8 * from_last);
  constexpr std::uint64_t kZeros = 0x3030303030303030;
  const std::uint64_t run = (((last & last_bytes) | (before & ~last_bytes)) ^ kZeros) &
                            (~std::uint64_t{0} << (64 - 8 * digits));
  // Exact, as below: at most 8 digits and one divide by an exact power of ten.
  const double magnitude = static_cast<double>(static_cast<std::uint32_t>(EightDigits(run))) /
                           kPowersOfTen[fraction_digits];
  value = std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                                static_cast<std::uint64_t>((minus >> start) & 1) << 63);
  return true;
}

// ParseRightAligned for a field of any size: false for one outside 9 to 16 bytes.
[[gnu::always_inline]] inline bool ParseRightAlignedField(const char* data, std::size_t size,
                                                          double& value) {
  if (size - 9 > 16 - 9 || !kScaleRoundsOnce) return false;
  // Loaded first, so that the words are there when the masks have said which of their bytes
  // are the number's.
  std::uint64_t last, before;
  std::memcpy(&last, data + size - 8, 8);
  std::memcpy(&before, data + size - 9, 8);
  return ParseRightAligned(size, last, before, ClassesOf(LoadField(data, size)), value);
}

// The field as the data file's columns hold it, read without a branch that depends on the
// digits: blanks, an optional sign, then at most 8 digits in all with one '.' or ',' among
// or after them, then the field's end or a byte that no decimal number goes on with. Either
// separator counts, so the field needs no rewriting; that is exact only while the runtime's
// decimal point is '.' or ',' itself, which the callers make sure of. False for anything else
// (no digit, more digits, an exponent, other white space, a field over 16 bytes), which
// ParseShortDecimal and atof then decide. The value is answered through a reference, which
// keeps it in a register: an optional<double> goes through the stack.
[[gnu::always_inline]] inline bool ParsePlainDecimal(const char* data, std::size_t size,
                                                     double& value) {
  if (ParseRightAlignedField(data, size, value)) return true;
  if (size > 16 || !kScaleRoundsOnce) return false;
  const __m128i bytes = LoadField(data, size);
  const auto [digit, blank, separator, sign, minus] = ClassesOf(bytes);
  const auto mask_of = [](__m128i equal) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
  };
  const std::uint32_t exponent =
      mask_of(_mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')));

  // Positions, each found as the first bit not set from a start on.
  // The masks have 16 bits, so the complement always has a bit set and the count needs no
  // case for zero (which countr_one would spend instructions on).
  const auto run_end = [](std::uint32_t mask, std::uint32_t from) {
    return from + static_cast<std::uint32_t>(__builtin_ctz(~(mask >> from)));
  };
  const std::uint32_t start = run_end(blank, 0);
  const std::uint32_t whole = start + ((sign >> start) & 1);
  const std::uint64_t negative = (minus >> start) & 1;
  const std::uint32_t point = run_end(digit, whole);
  const std::uint32_t fraction = point + ((separator >> point) & 1);
  // Without a separator the byte at fraction is no digit, so end is fraction itself.
  const std::uint32_t end = run_end(digit, fraction);
  const std::uint32_t fraction_digits = end - fraction;
  const std::uint32_t digits = point - whole + fraction_digits;
  if (digits - 1 >= 8 || ((exponent >> end) & 1) != 0) return false;

  // Both runs side by side in one lane: the whole digits, then the fraction's.
  const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i high = _mm_unpackhi_epi64(offsets, offsets);
  const __m128i run =
      _mm_or_si128(ShiftRight(RunBefore(offsets, high, point, point - whole), 8 * fraction_digits),
                   RunBefore(offsets, high, end, fraction_digits));
  // Exact: a mantissa of at most 8 digits and 10^8 are exact doubles, so the one divide
  // rounds the quotient once, as atof rounds it.
  const __m128d magnitude =
      _mm_div_sd(_mm_cvtsi32_sd(_mm_setzero_pd(), static_cast<int>(EightDigits(run))),
                 _mm_set_sd(kPowersOfTen[fraction_digits]));
  // The sign goes in as a bit: a branch on it would be mispredicted for every eighth field.
  const __m128d sign_bit =
      _mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128(static_cast<int>(negative)), 63));
  value = _mm_cvtsd_f64(_mm_xor_pd(magnitude, sign_bit));
  return true;
}

#else

// Without SSE2 every field takes the general reader.
bool ParseRightAlignedField(const char*, std::size_t, double&) { return false; }
bool ParsePlainDecimal(const char*, std::size_t, double&) { return false; }

#endif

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

// Every '.' and ',' of s becomes the decimal point. Written without a branch per byte, so the
// compiler can rewrite a whole field at once.
void RewriteSeparators(std::string& s, char point) {
  for (char& c : s) c = (c == '.' || c == ',') ? point : c;
}

// A field that the plain reader has not taken, already rewritten: the general reader, then
// atof. A decimal point of more than one byte (or none) is left to atof, which knows it whole.
double ReadGeneral(const std::string& s, DecimalPoint point) {
  if (point.is_one_byte()) {
    if (const auto value = ParseShortDecimal(s.data(), s.data() + s.size(), point.first())) {
      return *value;
    }
  }
  return std::atof(s.c_str());
}

// Every other form is rare in a data file: its copy, rewritten and read the general way, as
// ParseNumber reads it now. The runtime's decimal point is asked afresh: atof obeys the one of
// the moment, whatever point the caller took before. Out of ReadNumber, whose common path then
// sets up no string.
[[gnu::noinline]] double ReadCopy(std::string_view field) {
  const DecimalPoint point = DecimalPoint::OfCurrentLocale();
  std::string copy(field);
  RewriteSeparators(copy, point.first());
  return ReadGeneral(copy, point);
}

// A field that is not right-aligned, under a decimal point of '.' or ',': the plain reader's
// general reading, else the copy. Out of ReadNumber, whose common path then needs few
// registers and so saves few.
[[gnu::noinline]] double ReadOther(std::string_view field) {
  if (double value; ParsePlainDecimal(field.data(), field.size(), value)) return value;
  return ReadCopy(field);
}

}  // namespace

DecimalPoint DecimalPoint::OfCurrentLocale() {
  const char* const text = CurrentDecimalPoint();
  DecimalPoint point;
  point.first_ = text[0];
  // An empty point is no byte of its own either: atof alone knows what it reads then.
  point.one_byte_ = text[0] != '\0' && text[1] == '\0';
  return point;
}

double ParseNumber(std::string& s) {
  const DecimalPoint point = DecimalPoint::OfCurrentLocale();
  RewriteSeparators(s, point.first());
  if (point.is_separator()) {
    if (double value; ParsePlainDecimal(s.data(), s.size(), value)) return value;
  }
  return ReadGeneral(s, point);
}

double ReadNumber(std::string_view field) {
  return ReadNumber(field, DecimalPoint::OfCurrentLocale());
}

double ReadNumber(std::string_view field, DecimalPoint point) {
  // The plain reader takes either separator as it stands, so when it takes the field the
  // rewritten copy that ParseNumber would read is never made; when it does not, it would not
  // take the rewritten copy either, and the copy goes straight to the general reader.
  if (!point.is_separator()) return ReadCopy(field);
  if (double value; ParseRightAlignedField(field.data(), field.size(), value)) return value;
  return ReadOther(field);
}
