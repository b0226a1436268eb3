#pragma once
// Searches through the bytes of the data file as each read delivers them, for the end marks and
// the CRs that text mode looks at (import/text_mode.h). glibc's memchr serves where it is
// there; other C runtimes' memchr is not always a vectorised one (the one the DLL gets under
// Wine looks at a byte at a time), so there the bytes are looked at 64 a step, both end marks
// in one pass.

#include <cstddef>

namespace Import {

// The position of the first byte of [text, text + size) that is c, or size.
std::size_t FindByte(const char* text, std::size_t size, char c);

// The position of the first byte that is a or b, or size.
std::size_t FindEitherByte(const char* text, std::size_t size, char a, char b);

}  // namespace Import
