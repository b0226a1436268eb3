// Cutting a data-file line into its fixed columns and trimming the name and value fields.

#include "text/short_field.h"
#include "text/text_operations.h"

std::string_view TrimmedSpaces(std::string_view s) {
  // Only the blank pads the columns; a tab or carriage return at an end is data and stays.
  if (s.size() <= 8) {
    // A name field, all its bytes at once.
    const UnblankedSpan kept = UnblankedSpanOf(LoadShortField(s.data(), s.size()), s.size());
    return s.substr(kept.first, kept.length);
  }
  std::size_t first = 0, last = s.size();
  while (first != last && s[first] == ' ') ++first;
  while (last != first && s[last - 1] == ' ') --last;
  return s.substr(first, last - first);
}

void TrimSpaces(std::string& s) {
  const std::string_view trimmed = TrimmedSpaces(s);
  const auto first = static_cast<std::size_t>(trimmed.data() - s.data());
  s.erase(first + trimmed.size());
  s.erase(0, first);
}

std::string LeftPart(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

std::string MidPart(std::string_view s, std::size_t pos, std::size_t n) {
  // substr throws std::out_of_range for a start beyond the end: a line too short for its
  // field must fail the import rather than give an empty field.
  return std::string(s.substr(pos, n));
}
