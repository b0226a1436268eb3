#pragma once
// The plug-in's side of the exceptions of the platform's own compiler (i686 Windows only):
// a failure of ours raised as the platform's C++ exception of the matching standard type, and
// a host's exception taken out of its sink and raised again at the boundary.

#include "abi/msvc_exception_records.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <cstdint>

namespace Plugin::Detail {

// The standard types a failure of ours leaves as, and ATL::CAtlException.
enum class FailureType : std::uint8_t {
  kException,
  kLogicError,
  kRuntimeError,
  kOutOfRange,
  kInvalidArgument,
  kLengthError,
  kBadAlloc,
  kAtlException,
  kHostException,  // an exception of the host's own, carried in `host`
};

// A host's exception object, copied out of the frame that threw it, on our heap.
struct HostException {
  std::uintptr_t magic;
  void* object;
  const Msvc::ThrowInfo* info;
};

// What one failure leaves the boundary as. Trivially destructible: it outlives the catch block
// that filled it, into a frame that the host's unwinding passes without running destructors.
struct Failure {
  FailureType type = FailureType::kException;
  std::int32_t hr = 0;
  // A text that lives as long as the module (plugin/failure_texts.h), or a fixed one.
  const char* text = nullptr;
  HostException host{};
};

// The copy of text that a failure carries: one that lives as long as the module, or a fixed text
// when the module keeps no more.
const char* KeepFailureText(const char* text) noexcept;

// Fills failure from a GCC exception of ours (the exception being handled).
void DescribeCurrentException(Failure& failure) noexcept;

// Raises the failure as the platform's C++ exception. The object lives in this frame, which
// stays on the stack until the host's handler has ended and destroyed it.
[[noreturn]] void RaiseFailure(const Failure& failure);

// The handler for the guard around the calls into the host's sink: takes a C++ exception of
// the platform's compiler into the HostException the guard's capture points at, its object
// left null when there was no memory for the copy (the host's object is destroyed either way).
EXCEPTION_DISPOSITION __cdecl TakeHostException(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                void*);

// Frees a taken host exception that will not be raised again.
void DiscardHostException(HostException& host) noexcept;

}  // namespace Plugin::Detail

#endif
