#pragma once
// Windows code page 1251 (Cyrillic) as data: the one table of it that the plug-in's text
// operations, pellim and the Python package all use. Bytes 0x00-0x7F are ASCII; 0x98 is the
// one byte the code page leaves without a character.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Cp1251 {

// The character of a byte, if it has one.
std::optional<char32_t> ToCodePoint(unsigned char byte);
// The byte of a character, if the code page has it.
std::optional<unsigned char> FromCodePoint(char32_t code_point);

// A byte's character as UTF-8: one to three bytes; length 0 for the byte without one.
struct Utf8Form {
  char bytes[3];
  unsigned char length;
};
// Indexed by byte, built by the compiler, so a host that converts every name of a file pays
// one load a byte.
extern const std::array<Utf8Form, 256> kUtf8Forms;

// The text as UTF-8, appended to out; false, with out as it was, when it holds 0x98.
bool AppendAsUtf8(std::string_view cp1251, std::string& out);

}  // namespace Cp1251
