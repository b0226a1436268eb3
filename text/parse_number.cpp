// Number fields of the data file, written with '.' or ',' as decimal separator.

#include <clocale>
#include <cstdlib>

#include "text/text_operations.h"

double ParseNumber(std::string& s) {
  const char point = std::localeconv()->decimal_point[0];
  for (char& c : s) {
    if (c == '.' || c == ',') c = point;
  }
  return std::atof(s.c_str());
}
