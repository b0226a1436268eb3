#pragma once
// The data file is read in binary and turned into text here, so that both builds see the same
// bytes: the host's files come from Windows tools that end lines with CR LF and may mark the
// end with Ctrl-Z.

#include <cstddef>
#include <string>

// Cuts content at its first Ctrl-Z (0x1A) or zero byte, then turns every CR LF into LF, in
// place. A CR without an LF after it stays.
void TranslateTextMode(std::string& content);

// The same on the size bytes at text; returns the size of the text that remains.
std::size_t TranslateTextMode(char* text, std::size_t size);
