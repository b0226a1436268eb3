/*
 * Makes the line loop's two exceptions: one puts the line's number before the reader's text, one
 * refuses sizes above 2147483647.
 */
#include "import/line_loop_failures.h"

#include <stdexcept>
#include <string>

namespace Import {

void ThrowShortLine(std::size_t line_number, const ShortLineError& error) {
  throw std::out_of_range("line " + std::to_string(line_number) + ": " + error.what());
}

void CheckTextSize(std::uint64_t size) {
  if (size > kLargestText) {
    throw std::length_error("the data file's text is longer than the host can count");
  }
}

}  // namespace Import
