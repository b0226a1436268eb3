#pragma once
// The file's base name, as the host shows it for the imported data: the last component of the
// narrowed path without drive, directories and extension.

#include <string>

namespace Import {

// Takes the name through the runtime's _splitpath_s with a 256-byte buffer, as the host's own
// tools do, so a name of 256 bytes or more is refused rather than cut. A failure of the split
// throws ATL::CAtlException: ENOMEM as E_OUTOFMEMORY, EINVAL and ERANGE as E_INVALIDARG,
// anything else as E_FAIL.
std::string BaseName(const std::string& narrow_path);

}  // namespace Import
