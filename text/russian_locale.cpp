#include "text/russian_locale.h"

#include "text/cp1251_codecvt.h"

namespace Text {

std::locale RussianLocale() {
  // Built for each conversion and released with it: the plug-in keeps no static objects, so
  // nothing of it outlives a call or needs cleaning up when the host unloads the library.
  // A path is narrowed once per import, so the cost does not matter.
  return std::locale(std::locale::classic(), new Cp1251Codecvt);
}

}  // namespace Text
