#pragma once
// Searches through the whole data file's text. glibc's memchr serves where it is there; other
// C runtimes' memchr is not always a vectorised one (the one the DLL gets under Wine looks at
// a byte at a time), so there the text is looked at 64 bytes a step, both end marks in one
// pass.

#include <cstddef>

// The position of the first byte of [text, text + size) that is c, or size.
std::size_t FindByte(const char* text, std::size_t size, char c);

// The position of the first byte that is a or b, or size.
std::size_t FindEitherByte(const char* text, std::size_t size, char a, char b);
