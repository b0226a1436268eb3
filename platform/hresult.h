#pragma once
// HRESULT and the few status codes the plug-in reports.

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdint>

typedef std::int32_t HRESULT;

// Constants of namespace scope have internal linkage: one copy in each translation unit, as
// the headers stay within C++11 (no inline variables).
const HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
const HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
const HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
#endif
