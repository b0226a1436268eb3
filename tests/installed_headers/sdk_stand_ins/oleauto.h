#pragma once
// A stand-in for the SDK's oleauto.h: the host strings, declared as the SDK declares them.

#include <windows.h>

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef unsigned int UINT;

extern "C" {
__declspec(dllimport) BSTR WINAPI SysAllocString(const OLECHAR* text);
__declspec(dllimport) void WINAPI SysFreeString(BSTR text);
__declspec(dllimport) UINT WINAPI SysStringLen(BSTR text);
__declspec(dllimport) UINT WINAPI SysStringByteLen(BSTR text);
}
