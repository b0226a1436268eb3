// Narrowing the host's wide path, whose only use is taking the file's base name.

#include "text/path/narrow_with_facet.h"
#include "text/path/russian_locale.h"
#include "text/text_operations.h"

std::string WStringToString(const std::wstring& ws) {
  if (ws.empty()) return {};
  const std::locale russian = Text::RussianLocale();
  return Text::NarrowWithFacet(ws,
                               std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(russian),
                               Text::kRussianLocaleName);
}
