#include "text/path/narrow_with_facet.h"

#include <algorithm>
#include <stdexcept>

namespace Text {

std::string NarrowWithFacet(std::wstring_view ws,
                            const std::codecvt<wchar_t, char, std::mbstate_t>& facet,
                            std::string_view locale_name) {
  std::string buffer(ws.size() * static_cast<std::size_t>(std::max(facet.max_length(), 1)), '\0');
  std::mbstate_t state{};
  std::size_t produced = 0;
  const wchar_t* from = ws.data();
  const wchar_t* const from_end = from + ws.size();
  for (;;) {
    const wchar_t* from_next = from;
    char* const to = buffer.data() + produced;
    char* to_next = to;
    const auto result =
        facet.out(state, from, from_end, from_next, to, buffer.data() + buffer.size(), to_next);
    produced += static_cast<std::size_t>(to_next - to);
    if (result == std::codecvt_base::ok) break;
    if (result == std::codecvt_base::partial) {
      buffer.resize(buffer.size() * 2);
      from = from_next;
      continue;
    }
    // error, or noconv, which a wide-to-narrow facet has no business answering: either way
    // the path has no narrow form in this locale.
    std::string message = "Cannot convert wstring to string. Locale: ";
    message += locale_name;
    throw std::runtime_error(message);
  }
  // The result is the buffer itself, cut to the bytes produced, so no copy is made.
  buffer.resize(produced);
  return buffer;
}

}  // namespace Text
