#pragma once
// The text operations the import uses on the data file's lines and on the host's path.
// Narrow strings are the file's bytes, one byte a character, positions counted from 0. The
// record reader's own number reading is text/number_reading.h; the locale and facet the path
// is narrowed through are in text/path/.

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

// Narrows a wide string to code page 1251 through the locale named "Russian". Throws
// std::runtime_error "Cannot convert wstring to string. Locale: Russian" for a character the
// code page lacks.
std::string WStringToString(const std::wstring& ws);
