#include "text/russian_locale.h"

#include <memory>

#include "text/cp1251_codecvt.h"

namespace Text {

std::locale RussianLocale() {
  // Built for each conversion and released with it: the plug-in keeps no static objects, so
  // nothing of it outlives a call or needs cleaning up when the host unloads the library.
  // A path is narrowed once per import, so the cost does not matter.
  // The locale owns the facet only once it is built: when building it runs out of memory, the
  // facet is still ours to free.
  auto facet = std::make_unique<Cp1251Codecvt>();
  std::locale russian(std::locale::classic(), facet.get());
  facet.release();
  return russian;
}

}  // namespace Text
