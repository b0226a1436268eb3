#include "import/text_lines.h"

#include <algorithm>
#include <cstring>

namespace Import {

void TextLines::Carry(std::string_view part) {
  // An empty part may have no bytes at all to copy from.
  if (carried_ < sizeof carry_ && !part.empty()) {
    const std::size_t kept = std::min(part.size(), sizeof carry_ - carried_);
    std::memcpy(carry_ + carried_, part.data(), kept);
  }
  carried_ += part.size();
}

bool TextLines::NextAcrossPieces(std::string_view& line, std::size_t& end) {
  for (;;) {
    Carry(piece_.substr(start_));
    piece_ = pieces_.Next();
    feeds_ = LineFeeds(piece_);
    start_ = 0;
    const std::size_t line_feed = piece_.empty() ? 0 : feeds_.Next();
    if (piece_.empty() || line_feed < piece_.size()) {
      // The line ends at this line feed, or the text ends without one.
      if (piece_.empty() && carried_ == 0) return false;
      const std::size_t length = piece_.empty() ? 0 : line_feed;
      if (carried_ == 0) {
        line = piece_.substr(0, length);
      } else {
        Carry(piece_.substr(0, length));
        line = std::string_view(carry_, std::min(carried_, sizeof carry_));
      }
      const std::size_t bytes = carried_ == 0 ? length : carried_;
      end = consumed_ += bytes + (piece_.empty() ? 0 : 1);
      start_ = piece_.empty() ? 0 : line_feed + 1;
      carried_ = 0;
      return true;
    }
  }
}

}  // namespace Import
