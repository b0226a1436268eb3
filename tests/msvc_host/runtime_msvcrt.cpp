// What the host takes from msvcrt.dll in its own way: the startup arguments through
// __getmainargs, the terminate the compiler's code calls, under the name it calls, and the
// standard exception's members, as msvcrt.dll's behave: an owned text is copied into the
// host's heap, one the object does not own is shared.

#include "host_standard_exceptions.h"
#include "system_api.h"

namespace {
struct StartupInfo {
  int new_mode;
};
}  // namespace

extern "C" __declspec(dllimport) int __cdecl __getmainargs(int* argc, char*** argv, char*** env,
                                                           int expand, StartupInfo* info);

void HostArguments(int* argc, char*** argv) {
  char** env = nullptr;
  StartupInfo info{0};
  __getmainargs(argc, argv, &env, 0, &info);
}

// A noexcept function that throws ends the process, as the runtime's terminate does; msvcrt.dll
// has terminate but not the name the compiler calls it by.
void __cdecl terminate();
extern "C" void __cdecl __std_terminate() { terminate(); }

namespace {
int foreign_text_frees = 0;
}

int ForeignTextFrees() { return foreign_text_frees; }

namespace std {

exception::exception(const char* message) noexcept : _What(nullptr), _DoFree(false) {
  if (message == nullptr) return;
  const size_t size = strlen(message) + 1;
  if (char* copy = static_cast<char*>(HostAllocate(size))) {
    memcpy(copy, message, size);
    _What = copy;
    _DoFree = true;
  }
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
  if (!other._DoFree) {
    _What = other._What;
    return;
  }
  const size_t size = strlen(other._What) + 1;
  if (char* copy = static_cast<char*>(HostAllocate(size))) {
    memcpy(copy, other._What, size);
    _What = copy;
    _DoFree = true;
  }
}

void exception::Release() noexcept {
  if (_DoFree && !HostFree(const_cast<char*>(_What))) ++foreign_text_frees;
  _What = nullptr;
  _DoFree = false;
}

exception::~exception() noexcept { Release(); }

}  // namespace std
