// The load notification: nothing to do. What the plug-in makes lives in the objects the host
// creates and releases and in the frames of each import, none of it set up or torn down with
// the module; the runtime linked into it does its own at load and unload.

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return 1; }
#endif
