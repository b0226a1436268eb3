#pragma once

namespace Import {
// The format check a host makes before it offers a file to Import: do two lines begin with
// record codes of this format?

// True when the first character of each line is one of the codes G, I, K, M, F. The second line
// is looked at only when the first one passes. A null line is no line of the format.
bool CheckFormatLines(const char* first_line, const char* second_line);

}  // namespace Import
