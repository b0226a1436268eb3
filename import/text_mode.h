#pragma once
// The data file is read in binary and turned into text here, so that both builds see the same
// bytes: the host's files come from Windows tools that end lines with CR LF and may mark the
// end with Ctrl-Z.

#include <string>

// Cuts content at its first Ctrl-Z (0x1A) or zero byte, then turns every CR LF into LF, in
// place. A CR without an LF after it stays.
void TranslateTextMode(std::string& content);
