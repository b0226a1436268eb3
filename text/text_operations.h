#pragma once
// The text operations the import uses on the data file's lines and on the host's path.
// Narrow strings are the file's bytes, one byte a character, positions counted from 0.

#include <cstddef>
#include <string>
#include <string_view>

// Strips blanks (0x20 only) from both ends of s, in place.
void TrimSpaces(std::string& s);

// The part of s that TrimSpaces would leave, without copying it.
std::string_view TrimmedSpaces(std::string_view s);

// The first n characters of s, or all of s when it is shorter.
std::string LeftPart(std::string_view s, std::size_t n);

// Up to n characters of s from pos on. Throws std::out_of_range when pos > s.size().
std::string MidPart(std::string_view s, std::size_t pos, std::size_t n);

// Rewrites every '.' and ',' of s to the C runtime's current decimal point, then returns the
// value of the leading decimal number, as atof reads it (0 when there is none).
double ParseNumber(std::string& s);

// The C runtime's decimal point as it stood when it was taken. Asking the runtime for it costs
// as much as reading a plain field, so the record reader takes it once for a whole import.
class DecimalPoint {
 public:
  // The decimal point of the runtime's current numeric locale, the one atof obeys.
  static DecimalPoint OfCurrentLocale();

  // The point's first byte, which ParseNumber writes in place of '.' and ','.
  char first() const { return first_; }
  // The point is one byte: a reader of our own can take it as atof would.
  bool is_one_byte() const { return one_byte_; }
  // The point is '.' or ',' alone, so either separator of a field reads as it stands.
  bool is_separator() const { return one_byte_ && (first_ == '.' || first_ == ','); }

 private:
  char first_ = '.';
  bool one_byte_ = true;
};

// The value ParseNumber gives for a copy of field, read without copying or rewriting it: the
// record reader's way, straight from the line. The first form asks the runtime for its decimal
// point at the call. The second reads the fields that its own readers take (plain decimal
// ones) with the point taken before, as if it still stood; so does the first while the point
// is '.' or ',', since either then reads the same. Every other field is read as ParseNumber
// reads it at the call.
double ReadNumber(std::string_view field);
double ReadNumber(std::string_view field, DecimalPoint point);

// Narrows a wide string to code page 1251 through the locale named "Russian". Throws
// std::runtime_error "Cannot convert wstring to string. Locale: Russian" for a character the
// code page lacks.
std::string WStringToString(const std::wstring& ws);
