// What the host takes from vcruntime140.dll and ucrtbase.dll in their own way: the startup
// arguments, printf and _vsnprintf over ucrtbase.dll's one formatting function, and
// type_info::name over vcruntime140.dll's undecoration, as the runtime's headers define them
// inline.

#include "msvc_exceptions.h"
#include "system_api.h"

extern "C" {
__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int* __cdecl __p___argc();
__declspec(dllimport) char*** __cdecl __p___argv();
__declspec(dllimport) void* __cdecl __acrt_iob_func(unsigned index);
__declspec(dllimport) int __cdecl __stdio_common_vfprintf(uint64_t options, void* stream,
                                                          const char* format, void* locale,
                                                          va_list args);
__declspec(dllimport) int __cdecl __stdio_common_vsprintf(uint64_t options, char* buffer,
                                                          size_t size, const char* format,
                                                          void* locale, va_list args);

struct TypeInfoNode {
  TypeInfoNode* next;
};
__declspec(dllimport) const
    char* __cdecl __std_type_info_name(const void* data, TypeInfoNode* root);
}

void HostArguments(int* argc, char*** argv) {
  constexpr int kUnexpandedArguments = 1;
  _configure_narrow_argv(kUnexpandedArguments);
  *argc = *__p___argc();
  *argv = *__p___argv();
}

int __cdecl printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = __stdio_common_vfprintf(0, __acrt_iob_func(1), format, nullptr, args);
  va_end(args);
  return written;
}

// msvcrt's _vsnprintf: -1 when the text does not fit. Asked for the C behaviour (the whole
// length, the buffer always terminated), the runtime tells that without relying on its legacy
// modes.
int __cdecl _vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  constexpr uint64_t kStandardSnprintfBehaviour = 2;
  const int length =
      __stdio_common_vsprintf(kStandardSnprintfBehaviour, buffer, size, format, nullptr, args);
  return length >= 0 && static_cast<size_t>(length) < size ? length : -1;
}

namespace {
// The runtime's list of the undecorated names it made, to be freed at exit; this host lets the
// process end with them.
TypeInfoNode undecorated_names{nullptr};
}  // namespace

// The runtime's data starts after the table pointer: the cached undecorated name, then the
// decorated one.
const char* type_info::name() const {
  return __std_type_info_name(reinterpret_cast<const char*>(this) + sizeof(void*),
                              &undecorated_names);
}
