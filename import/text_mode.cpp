#include "import/text_mode.h"

#include <cstring>

#include "import/byte_search.h"

void TranslateTextMode(std::string& content) {
  content.resize(TranslateTextMode(content.data(), content.size()));
}

std::size_t TranslateTextMode(char* const text, std::size_t size) {
  if (size == 0) return 0;  // an empty file's buffer may be no buffer at all
  // Text stops at the first end mark; nothing after it is text, so it is cut before the
  // line ends are looked at (a CR right before the mark is then a lone CR).
  size = FindEitherByte(text, size, '\0', '\x1A');

  // The bytes between two CRs move as one block, once: linear in the content whatever the
  // number of line ends.
  std::size_t out = 0;
  std::size_t in = 0;
  while (in < size) {
    const std::size_t stop = in + FindByte(text + in, size - in, '\r');
    if (out != in) std::memmove(text + out, text + in, stop - in);
    out += stop - in;
    in = stop;
    if (in == size) break;
    // At a CR: it goes only when an LF follows; the LF itself is copied with the next block.
    const bool ends_line = in + 1 < size && text[in + 1] == '\n';
    if (!ends_line) text[out++] = '\r';
    ++in;
  }
  return out;
}
