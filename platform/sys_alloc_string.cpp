#include "platform/sys_alloc_string.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

using Prefix = std::uint32_t;

// The characters follow the prefix directly, so the block starts sizeof(Prefix) bytes earlier.
char* BlockOf(BSTR text) { return reinterpret_cast<char*>(text) - sizeof(Prefix); }

}  // namespace

BSTR SysAllocString(const OLECHAR* text) noexcept {
  if (text == nullptr) return nullptr;
  const std::size_t length = std::wcslen(text);
  if (length > (std::numeric_limits<Prefix>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR)) {
    return nullptr;
  }
  const std::size_t bytes = length * sizeof(OLECHAR);
  // malloc aligns for every type; the characters sit at an offset that keeps wchar_t aligned.
  static_assert(sizeof(Prefix) % alignof(OLECHAR) == 0);
  char* block = static_cast<char*>(std::malloc(sizeof(Prefix) + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const Prefix prefix = static_cast<Prefix>(bytes);
  std::memcpy(block, &prefix, sizeof prefix);
  std::memcpy(block + sizeof(Prefix), text, bytes + sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(block + sizeof(Prefix));
}

void SysFreeString(BSTR text) noexcept {
  if (text != nullptr) std::free(BlockOf(text));
}

std::uint32_t SysStringByteLen(BSTR text) noexcept {
  if (text == nullptr) return 0;
  Prefix prefix;
  std::memcpy(&prefix, BlockOf(text), sizeof prefix);
  return prefix;
}

std::uint32_t SysStringLen(BSTR text) noexcept { return SysStringByteLen(text) / sizeof(OLECHAR); }
