// WStringToString over arbitrary wide text: every character code page 1251 has is narrowed to
// its one byte, and a text with any other character throws std::runtime_error with the
// documented message. Nothing else may come out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "codepage/cp1251.h"
#include "text/text_operations.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each sizeof(wchar_t) bytes are one wide character: UTF-16 units on Windows, any 32-bit
  // value (surrogates and values past Unicode included) here.
  std::wstring wide(size / sizeof(wchar_t), L'\0');
  if (!wide.empty()) std::memcpy(wide.data(), data, wide.size() * sizeof(wchar_t));

  std::string expected;
  bool convertible = true;
  for (const wchar_t c : wide) {
    const std::optional<unsigned char> byte =
        Cp1251::FromCodePoint(static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(c)));
    if (!byte) {
      convertible = false;
      break;
    }
    expected += static_cast<char>(*byte);
  }

  try {
    const std::string narrow = WStringToString(wide);
    Require(convertible && narrow == expected);
  } catch (const std::runtime_error& error) {
    Require(!convertible);
    Require(std::strcmp(error.what(), "Cannot convert wstring to string. Locale: Russian") == 0);
  }
  return 0;
}
