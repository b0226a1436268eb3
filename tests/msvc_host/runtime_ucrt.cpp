// What the host takes from vcruntime140.dll and ucrtbase.dll in their own way: the startup
// arguments, printf and _vsnprintf over ucrtbase.dll's one formatting function, type_info::name
// over vcruntime140.dll's undecoration, and the standard exception's members over its copy and
// destroy functions, as the runtime's headers define them inline.

#include "host_standard_exceptions.h"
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

// std::exception's text and whether the object owns it, as the runtime's functions see them:
// copying an owned text allocates it anew in the C library's heap, a text not owned is shared.
struct ExceptionData {
  const char* what;
  bool do_free;
};
__declspec(dllimport) void __cdecl __std_exception_copy(const ExceptionData* from,
                                                        ExceptionData* to);
__declspec(dllimport) void __cdecl __std_exception_destroy(ExceptionData* data);
__declspec(dllimport) intptr_t __cdecl _get_heap_handle();

// The head of an interlocked singly linked list: the first entry, a depth and a sequence
// number, eight bytes the runtime changes at once.
struct alignas(8) TypeInfoNode {
  uint64_t list_head;
};
using ConstText = const char*;
__declspec(dllimport) ConstText __cdecl __std_type_info_name(const void* data, TypeInfoNode* root);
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
TypeInfoNode undecorated_names{0};
}  // namespace

// The runtime's data starts after the table pointer: the cached undecorated name, then the
// decorated one.
const char* type_info::name() const {
  return __std_type_info_name(reinterpret_cast<const char*>(this) + sizeof(void*),
                              &undecorated_names);
}

namespace {
int foreign_text_frees = 0;

// The object's text and flag, which follow its table pointer.
ExceptionData* DataOf(const std::exception* object) {
  return reinterpret_cast<ExceptionData*>(
      reinterpret_cast<char*>(const_cast<std::exception*>(object)) + sizeof(void*));
}
}  // namespace

int ForeignTextFrees() { return foreign_text_frees; }

namespace std {

exception::exception(const char* message) noexcept : _What(nullptr), _DoFree(false) {
  const ExceptionData owned{message, true};
  __std_exception_copy(&owned, DataOf(this));
}

exception::exception(const exception& other) noexcept : _What(nullptr), _DoFree(false) {
  Assign(other);
}

exception& exception::operator=(const exception& other) noexcept {
  if (this != &other) {
    Release();
    Assign(other);
  }
  return *this;
}

void exception::Assign(const exception& other) noexcept {
  __std_exception_copy(DataOf(&other), DataOf(this));
}

// A text the object was told to free that is no block of the C library's heap is counted, not
// handed to the runtime's free.
void exception::Release() noexcept {
  if (_DoFree && !HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, _What)) {
    ++foreign_text_frees;
    _What = nullptr;
    _DoFree = false;
    return;
  }
  __std_exception_destroy(DataOf(this));
}

exception::~exception() noexcept { Release(); }

}  // namespace std
