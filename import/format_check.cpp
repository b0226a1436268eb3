/*
 * Accepts two lines only when both start with one of five codes; an empty line fails, as its
 * terminating zero matches no case.
 */
#include "import/format_check.h"

namespace Import {

namespace {

bool BeginsWithFormatCode(const char* line) {
  if (line == nullptr) return false;
  switch (line[0]) {
    case 'G':
    case 'I':
    case 'K':
    case 'M':
    case 'F':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CheckFormatLines(const char* first_line, const char* second_line) {
  return BeginsWithFormatCode(first_line) && BeginsWithFormatCode(second_line);
}

}  // namespace Import
