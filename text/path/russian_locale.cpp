#include "text/path/russian_locale.h"

#include <memory>

#include "text/path/cp1251_codecvt.h"

namespace Text {

std::locale RussianLocale() {
  // Built for each conversion and released with it, as a locale looked up by name would be:
  // nothing of it outlives the conversion, so nothing is left for the module's unload and no
  // two imports share it. A path is narrowed once per import, so the cost does not matter.
  // The locale owns the facet only once it is built: when building it runs out of memory, the
  // facet is still ours to free.
  auto facet = std::make_unique<Cp1251Codecvt>();
  std::locale russian(std::locale::classic(), facet.get());
  facet.release();
  return russian;
}

}  // namespace Text
