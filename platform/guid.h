#pragma once
// GUID in the platform's layout: 32-bit, two 16-bit fields (little-endian) and eight bytes.

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
#endif

static_assert(sizeof(GUID) == 16, "GUID is the platform's 16-byte record");
