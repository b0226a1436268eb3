/*
 * Walks the kept bytes one at a time and appends an escape or the UTF-8 form for each; the limit
 * counts input bytes, so the result can be longer than max_bytes.
 */
#include "host/lint/shown_text.h"

#include "codepage/cp1251.h"

namespace pellim_lint {

std::string ShownText(std::string_view bytes, std::size_t max_bytes) {
  std::string shown;
  const std::string_view part = bytes.substr(0, max_bytes);
  shown.reserve(part.size() + 8);
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte < 0x20 || byte == 0x7F || Cp1251::kUtf8Forms[byte].length == 0) {
      // High nibble first: byte 0x1F gives kHex[1] and kHex[15], written as \x1F.
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      const Cp1251::Utf8Form& form = Cp1251::kUtf8Forms[byte];
      shown.append(form.bytes, form.length);
    }
  }
  if (bytes.size() > max_bytes) shown += "...";
  return shown;
}

}  // namespace pellim_lint
