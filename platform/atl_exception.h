#pragma once
// ATL::CAtlException: the exception that carries an HRESULT to the host. The host catches it
// by this name and reads its one member, so it stays a plain class: no base, no virtual
// functions, nothing but the HRESULT.

#include "hresult.h"

namespace ATL {

class CAtlException {
 public:
  constexpr CAtlException(HRESULT hr = E_FAIL) noexcept : m_hr(hr) {}
  constexpr operator HRESULT() const noexcept { return m_hr; }

  HRESULT m_hr;
};

}  // namespace ATL
