#include "import/text_mode.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "import/byte_search.h"

namespace Import {

void TranslateTextMode(std::string& content) {
  content.resize(TranslateTextMode(content.data(), content.size()));
}

std::size_t TranslateTextMode(char* const text, std::size_t size) {
  if (size == 0) return 0;  // an empty file's buffer may be no buffer at all
  // Text stops at the first end mark; nothing after it is text, so it is cut before the
  // line ends are looked at (a CR right before the mark is then a lone CR).
  return JoinLineEnds(text, FindEndMark(text, size));
}

std::size_t FindEndMark(const char* bytes, std::size_t size) {
  return FindEitherByte(bytes, size, '\0', '\x1A');
}

std::size_t JoinLineEnds(char* const text, const std::size_t size) {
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

std::size_t CountLineEndPairs(const char* const bytes, const std::size_t size, bool cr_before) {
  if (size == 0) return 0;
  std::size_t pairs = cr_before && bytes[0] == '\n' ? 1 : 0;
  // Nothing before the first CR can pair: a file of LFs alone is searched once, not counted.
  std::size_t at = FindByte(bytes, size, '\r') + 1;
  if (at > size) return pairs;
#ifdef __SSE2__
  // Sixteen LFs at a time, each against the byte before it; a pair subtracts -1 from its lane's
  // count, and the lanes are summed before one of them could pass 255.
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (size - at >= 16) {
    __m128i counts = _mm_setzero_si128();
    for (int step = 0; step < 255 && size - at >= 16; ++step, at += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 1));
      counts =
          _mm_sub_epi8(counts, _mm_and_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(before, cr)));
    }
    const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
    pairs += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; at < size; ++at) pairs += bytes[at] == '\n' && bytes[at - 1] == '\r';
  return pairs;
}

}  // namespace Import
