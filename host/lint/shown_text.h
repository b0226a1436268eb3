#pragma once
// A line of the data file as it can be shown anywhere: a terminal, a CSV cell, a JSON string.
// Its bytes are read as code page 1251 and written as UTF-8; control bytes, the one byte the
// code page leaves without a character (0x98) and the backslash are written as escapes.

#include <string>
#include <string_view>

namespace pellim_lint {

// At most max_bytes of the line are shown; a longer line ends in "...".
std::string ShownText(std::string_view bytes, std::size_t max_bytes = 200);

}  // namespace pellim_lint
