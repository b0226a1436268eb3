#include "text/number/decimal_point.h"

#include <clocale>

#ifdef __GLIBC__
#include <langinfo.h>
#endif

namespace Text {
namespace {

// The decimal point text of the runtime's current numeric locale, the one atof obeys. glibc's
// localeconv fills in the whole numeric and monetary record on every call, a third of the
// time of a parse; nl_langinfo reads the same text of the same locale directly.
const char* CurrentDecimalPoint() {
#ifdef __GLIBC__
  return nl_langinfo(RADIXCHAR);
#else
  return std::localeconv()->decimal_point;
#endif
}

}  // namespace

DecimalPoint DecimalPoint::OfCurrentLocale() {
  const char* const text = CurrentDecimalPoint();
  DecimalPoint point;
  point.first_ = text[0];
  // An empty point is no byte of its own either: atof alone knows what it reads then.
  point.one_byte_ = text[0] != '\0' && text[1] == '\0';
  return point;
}

}  // namespace Text
