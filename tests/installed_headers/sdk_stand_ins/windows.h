#pragma once
// A stand-in for the SDK's windows.h, with what the plug-in's installed headers and the host
// written from them take from it, declared as the SDK declares it for 32-bit x86. No SDK is
// installed here.

#define WINAPI __stdcall

typedef long HRESULT;
typedef unsigned long DWORD;
typedef int BOOL;
typedef wchar_t WCHAR;
typedef struct HINSTANCE__* HMODULE;
typedef int(WINAPI* FARPROC)();

typedef struct _GUID {
  unsigned long Data1;
  unsigned short Data2;
  unsigned short Data3;
  unsigned char Data4[8];
} GUID;

#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_FAIL ((HRESULT)0x80004005L)

extern "C" {
__declspec(dllimport) HMODULE WINAPI LoadLibraryW(const WCHAR* path);
__declspec(dllimport) FARPROC WINAPI GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL WINAPI FreeLibrary(HMODULE module);
__declspec(dllimport) DWORD WINAPI GetLastError();
}
