#pragma once
// The locale the host's paths are narrowed through. Neither the Linux C library nor the
// Windows build's C++ runtime knows a locale named "Russian", so the plug-in carries its own:
// the classic locale with a wide-to-narrow facet for code page 1251, the code page of that
// locale on the platform the host runs on.

#include <locale>

namespace Text {

inline constexpr const char* kRussianLocaleName = "Russian";

std::locale RussianLocale();

}  // namespace Text
