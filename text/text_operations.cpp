#include "text/text_operations.h"

#include <stdexcept>

void TrimSpaces(std::string&) { throw std::logic_error("TrimSpaces: not built yet"); }
std::string LeftPart(std::string_view, std::size_t) { throw std::logic_error("not built yet"); }
std::string MidPart(std::string_view, std::size_t, std::size_t) {
  throw std::logic_error("not built yet");
}
double ParseNumber(std::string&) { throw std::logic_error("not built yet"); }
std::string WStringToString(const std::wstring&) { throw std::logic_error("not built yet"); }
