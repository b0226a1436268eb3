#pragma once
// The conversion loop behind WStringToString, apart from the locale so that its growth of the
// buffer can be driven by any facet.

#include <cwchar>
#include <locale>
#include <string>
#include <string_view>

namespace Text {

// Narrows ws with facet. The buffer starts at ws.size() * max_length() bytes and doubles on
// every partial answer. Throws std::runtime_error "Cannot convert wstring to string. Locale: "
// followed by locale_name when the facet cannot convert a character.
std::string NarrowWithFacet(std::wstring_view ws,
                            const std::codecvt<wchar_t, char, std::mbstate_t>& facet,
                            std::string_view locale_name);

}  // namespace Text
