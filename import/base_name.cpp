#include "import/base_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/atl_exception.h"
#include "platform/splitpath.h"

namespace Import {

namespace {

constexpr std::size_t kNameBufferSize = 256;

// Length of the name _splitpath_s would store: the last component after an optional drive,
// without its last extension.
std::size_t NameLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  if (const std::size_t slash = path.find_last_of("\\/"); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  return std::min(path.size(), path.rfind('.'));
}

}  // namespace

std::string BaseName(const std::string& narrow_path) {
  char name[kNameBufferSize];
  // The Windows runtime answers a name that does not fit with ERANGE only after calling its
  // invalid-parameter handler, whose default ends the host's process. So a name that cannot
  // fit is given the runtime's answer here, without asking the runtime.
  const errno_t result = NameLength(narrow_path) >= kNameBufferSize
                             ? ERANGE
                             : _splitpath_s(narrow_path.c_str(), nullptr, 0, nullptr, 0, name,
                                            sizeof name, nullptr, 0);
  switch (result) {
    case 0:
    case STRUNCATE:
      return name;
    case ENOMEM:
      throw ATL::CAtlException(E_OUTOFMEMORY);
    case EINVAL:
    case ERANGE:
      throw ATL::CAtlException(E_INVALIDARG);
    default:
      throw ATL::CAtlException(E_FAIL);
  }
}

}  // namespace Import
