// The base-name split over arbitrary paths. _splitpath_s gets buffers of sizes taken from the
// input, each allocated to exactly its size so that a write past one is caught; BaseName must
// give the last component without its extension, or refuse a name that does not fit its
// 256-byte buffer with E_INVALIDARG, and nothing else.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "import/base_name.h"
#include "platform/atl_exception.h"
#include "platform/splitpath.h"

namespace {

using namespace Import;

void Require(bool condition) {
  if (!condition) std::abort();
}

struct Part {
  std::string_view expected;
  std::size_t size = 0;  // 0: not asked for
  std::unique_ptr<char[]> buffer;
  char* Data() { return buffer.get(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Four bytes of buffer sizes, then the path, which a host's zero-terminated text ends at
  // its first zero byte.
  if (size < 4) return 0;
  std::string path(reinterpret_cast<const char*>(data + 4), size - 4);
  path.resize(std::strlen(path.c_str()));

  // The parts as the runtime defines them.
  std::string_view rest = path;
  Part parts[4];
  if (rest.size() >= 2 && rest[1] == ':') {
    parts[0].expected = rest.substr(0, 2);
    rest.remove_prefix(2);
  }
  if (const std::size_t slash = rest.find_last_of("\\/"); slash != std::string_view::npos) {
    parts[1].expected = rest.substr(0, slash + 1);
    rest.remove_prefix(slash + 1);
  }
  if (const std::size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
    parts[3].expected = rest.substr(dot);
    rest = rest.substr(0, dot);
  }
  parts[2].expected = rest;

  bool fits = true;
  for (int i = 0; i < 4; ++i) {
    parts[i].size = data[i];
    if (parts[i].size > 0) {
      parts[i].buffer = std::make_unique<char[]>(parts[i].size);
      std::memset(parts[i].Data(), 'x', parts[i].size);
      fits = fits && parts[i].expected.size() < parts[i].size;
    }
  }
  const errno_t result =
      _splitpath_s(path.c_str(), parts[0].Data(), parts[0].size, parts[1].Data(), parts[1].size,
                   parts[2].Data(), parts[2].size, parts[3].Data(), parts[3].size);
  Require(result == (fits ? 0 : ERANGE));
  for (Part& part : parts) {
    if (part.size == 0) continue;
    Require(fits ? std::string_view(part.Data()) == part.expected : part.Data()[0] == '\0');
  }

  try {
    const std::string name = BaseName(path);
    Require(parts[2].expected.size() < 256 && name == parts[2].expected);
  } catch (const ATL::CAtlException& error) {
    Require(parts[2].expected.size() >= 256 && error.m_hr == E_INVALIDARG);
  }
  return 0;
}
