#pragma once
// The data file is read in binary and turned into text here, so that both builds see the same
// bytes: the host's files come from Windows tools that end lines with CR LF and may mark the
// end with Ctrl-Z.

#include <cstddef>
#include <string>

namespace Import {

// Cuts content at its first Ctrl-Z (0x1A) or zero byte, then turns every CR LF into LF, in
// place. A CR without an LF after it stays.
void TranslateTextMode(std::string& content);

// The same on the size bytes at text; returns the size of the text that remains.
std::size_t TranslateTextMode(char* text, std::size_t size);

// The position of the first end mark (zero byte or Ctrl-Z) among the size bytes, or size.
std::size_t FindEndMark(const char* bytes, std::size_t size);

// Turns every CR LF of the size bytes at text into LF, in place, and returns the size that
// remains; end marks are not looked for.
std::size_t JoinLineEnds(char* text, std::size_t size);

// The number of CR LF pairs among the size bytes, where cr_before tells whether the byte
// before them (in an earlier piece of the same file) is a CR.
std::size_t CountLineEndPairs(const char* bytes, std::size_t size, bool cr_before);

}  // namespace Import
