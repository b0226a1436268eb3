#pragma once
// Host strings: length-prefixed wide strings that the caller owns and frees.
// Windows has them in OLEAUT32; elsewhere this is a stand-in with the same layout: a 32-bit
// byte count, the characters, a terminating zero; the pointer handed out is the first
// character.

#ifdef _WIN32
#include <oleauto.h>
#include <windows.h>
#else
#include <cstdint>

using OLECHAR = wchar_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text) noexcept;
void SysFreeString(BSTR text) noexcept;
std::uint32_t SysStringLen(BSTR text) noexcept;
std::uint32_t SysStringByteLen(BSTR text) noexcept;
#endif
