#include "text/russian_locale.h"

#include "text/cp1251_codecvt.h"

namespace Text {

std::locale RussianLocale() {
  // The locale never changes, so it is built once; each caller gets its own copy, which
  // only counts a reference and so costs no allocation per conversion.
  static const std::locale russian(std::locale::classic(), new Cp1251Codecvt);
  return russian;
}

}  // namespace Text
