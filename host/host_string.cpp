#include "host/host_string.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Host {

#ifdef _WIN32

HostString::~HostString() { SysFreeString(text_); }

std::wstring HostString::Text() const {
  if (text_ == nullptr) return {};
  return std::wstring(text_, SysStringLen(text_));
}

#else

// The native module keeps its allocator to itself, so the host frees by the layout both sides
// know: a 32-bit byte count right before the characters, the block from the C heap.
namespace {

using Prefix = std::uint32_t;

char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - sizeof(Prefix); }

}  // namespace

HostString::~HostString() {
  if (text_ != nullptr) std::free(BlockOf(text_));
}

std::wstring HostString::Text() const {
  if (text_ == nullptr) return {};
  Prefix bytes;
  std::memcpy(&bytes, BlockOf(text_), sizeof bytes);
  return std::wstring(text_, bytes / sizeof(wchar_t));
}

#endif

}  // namespace Host
