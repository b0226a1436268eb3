// Cutting a data-file line into its fixed columns and trimming the name and value fields.

#include "text/text_operations.h"

void TrimSpaces(std::string& s) {
  // Only the blank pads the columns; a tab or carriage return at an end is data and stays.
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) {
    s.clear();
    return;
  }
  const std::size_t last = s.find_last_not_of(' ');
  s.erase(last + 1);
  s.erase(0, first);
}

std::string LeftPart(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

std::string MidPart(std::string_view s, std::size_t pos, std::size_t n) {
  // substr throws std::out_of_range for a start beyond the end: a line too short for its
  // field must fail the import rather than give an empty field.
  return std::string(s.substr(pos, n));
}
