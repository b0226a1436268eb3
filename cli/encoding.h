#pragma once
// Text conversions of the host: record names arrive as the data file's CP1251 bytes and are
// written as UTF-8; paths come from the command line and go to the plug-in as wide strings.

#include <optional>
#include <string>
#include <string_view>

namespace pellim_cli {

enum class NameEncoding {
  kUtf8,    // names converted from CP1251 to UTF-8
  kCp1251,  // the file's bytes as they are, said to be CP1251
  kRaw,     // the file's bytes as they are, whatever they mean
};

// The CP1251 text as UTF-8, or nothing when it holds a byte that CP1251 leaves undefined (0x98).
std::optional<std::string> Cp1251ToUtf8(std::string_view cp1251);
// The same, appended to out; false, with out as it was, for text holding 0x98.
bool AppendCp1251AsUtf8(std::string_view cp1251, std::string& out);

// UTF-8 and the platform's wide strings (UTF-32 natively, UTF-16 on Windows). Nothing when the
// input is not well-formed: overlong forms, surrogates and unpaired halves are refused, so a
// path never reaches the plug-in changed.
std::optional<std::wstring> Utf8ToWide(std::string_view utf8);
std::optional<std::string> WideToUtf8(std::wstring_view wide);

// How many columns a name takes in the table: characters, not bytes, for UTF-8.
std::size_t DisplayWidth(std::string_view text, NameEncoding encoding);

}  // namespace pellim_cli
