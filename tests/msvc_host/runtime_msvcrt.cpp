// What the host takes from msvcrt.dll in its own way: the startup arguments through
// __getmainargs, and the terminate the compiler's code calls, under the name it calls.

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
