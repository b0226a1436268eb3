#include "import/line_feeds.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Import {

std::uint64_t LineFeeds::BlockBits(std::size_t at) const {
  const char* bytes = text_.data() + at;
  // The last, partial block is read from a copy padded with zeros, so that no load passes the
  // text's end.
  char tail[kBlock];
  if (text_.size() - at < kBlock) {
    std::memset(tail, 0, sizeof tail);
    std::memcpy(tail, bytes, text_.size() - at);
    bytes = tail;
  }
#ifdef __SSE2__
  const __m128i line_feed = _mm_set1_epi8('\n');
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kBlock; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto mask =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, line_feed)));
    bits |= static_cast<std::uint64_t>(mask) << i;
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    bits |= static_cast<std::uint64_t>(bytes[i] == '\n') << i;
  }
  return bits;
#endif
}

}  // namespace Import
