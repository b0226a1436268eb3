#include "import/base_name.h"

#include <cerrno>
#include <cstdlib>

#include "platform/atl_exception.h"
#include "platform/splitpath.h"

std::string BaseName(const std::string& narrow_path) {
  char name[256];
  const errno_t result =
      _splitpath_s(narrow_path.c_str(), nullptr, 0, nullptr, 0, name, sizeof name, nullptr, 0);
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
