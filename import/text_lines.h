#pragma once
// The lines of an import's text as its pieces come, for the driver's line loop. A line inside
// one piece is a view into it. A line that goes on into later pieces is put together in a carry
// of its own, of its first columns only: the record reader looks no further, and the rest of
// such a line is only looked through for its line feed, however long it is.

#include <cstddef>
#include <string_view>

#include "import/line_feeds.h"
#include "import/record_layout.h"
#include "import/text_pieces.h"

namespace Import {

class TextLines {
 public:
  explicit TextLines(TextPieces& pieces) : pieces_(pieces) {}

  // The next line, without its line feed (of a line longer than the record's columns, at least
  // those), and its end: the count of every byte of the text up to and including its line feed.
  // False at the end of the text. The line is valid until the next call.
  bool Next(std::string_view& line, std::size_t& end) {
    const std::size_t line_feed = feeds_.Next();
    if (line_feed == piece_.size()) return NextAcrossPieces(line, end);
    line = piece_.substr(start_, line_feed - start_);
    end = consumed_ += line_feed + 1 - start_;
    start_ = line_feed + 1;
    return true;
  }

 private:
  // The rest of the piece begins a line that ends in a later piece, or at the text's end.
  bool NextAcrossPieces(std::string_view& line, std::size_t& end);
  void Carry(std::string_view part);

  TextPieces& pieces_;
  std::string_view piece_;
  LineFeeds feeds_{piece_};
  std::size_t start_ = 0;     // of the piece's next line
  std::size_t consumed_ = 0;  // bytes of the text before the piece's next line
  char carry_[RecordLayout::kLineWidth] = {};
  std::size_t carried_ = 0;  // bytes of the line in earlier pieces
};

}  // namespace Import
