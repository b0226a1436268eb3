#pragma once
// A stand-in for the SDK's oleauto.h: the host strings, declared as the SDK declares them.

#include <windows.h>

typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef unsigned int UINT;

extern "C" {
BSTR WINAPI SysAllocString(const OLECHAR* text);
void WINAPI SysFreeString(BSTR text);
UINT WINAPI SysStringLen(BSTR text);
UINT WINAPI SysStringByteLen(BSTR text);
}
