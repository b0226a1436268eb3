#pragma once
// A call under a structured-exception frame of its own, for i686 MinGW builds: the way GCC code
// meets the exceptions of the platform's own compiler, which travel by SEH and pass GCC's frames
// without running anything in them.
//
// RunGuarded(call, handler, capture, error) registers an EXCEPTION_REGISTRATION on FS:[0], makes
// the call and unregisters. The handler sees every structured exception raised inside the call;
// to take one it records what it needs into capture (FrameCapture gives it back) and ends with
// UnwindAndResume, which runs the unwinding of the frames inside the call and resumes at the
// guard, which then answers kTaken. A GCC exception from the call never passes the guard's
// frame (that would leave FS:[0] pointing into a dead frame): it is caught inside, kept in
// error, and the guard answers kGccException.
//
// The frame is written in assembly because GCC may write the outgoing arguments of a call over
// a registration pushed from C++ (which is what breaks mingw-w64's __try1), and because
// resuming must bring back EBX, ESI and EDI, which a longjmp-style resume does not and which
// RtlUnwind may change.

#include "msvc_exception_records.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

#include <cstdint>
#include <exception>

namespace Plugin {
namespace Seh {

enum Status : std::uint32_t { kReturned = 0, kGccException = 1, kTaken = 2 };

using Handler = EXCEPTION_DISPOSITION(__cdecl*)(EXCEPTION_RECORD* record, void* frame,
                                                CONTEXT* context, void* dispatcher);
using Thunk = std::uint32_t(__cdecl*)(void* call);

extern "C" std::uint32_t __cdecl pellim_seh_guarded_call(Thunk thunk, void* call, Handler handler,
                                                         void* capture);
extern "C"
    [[noreturn]] void __cdecl pellim_seh_unwind_and_resume(void* frame, EXCEPTION_RECORD* record,
                                                           const void* rtl_unwind);

// The registration, as the handler receives it: next, handler, then the capture pointer; the
// caller's EDI, ESI, EBX and EBP lie above it, so leaving, either way, brings them back by
// popping. Each function has a COMDAT section of its own, so that every program including this
// header links one copy (a COMDAT section has one symbol).
asm(R"(
    .section .text$pellim_seh_guarded_call,"xr"
    .linkonce discard
    .globl _pellim_seh_guarded_call
_pellim_seh_guarded_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl %fs:0
    movl %esp, %fs:0
    pushl 12(%ebp)
    call *8(%ebp)
    addl $4, %esp
    popl %ecx
    movl %ecx, %fs:0
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .section .text$pellim_seh_unwind_and_resume,"xr"
    .linkonce discard
    .globl _pellim_seh_unwind_and_resume
_pellim_seh_unwind_and_resume:
    movl 4(%esp), %eax
    movl 8(%esp), %ecx
    movl 12(%esp), %edx
    pushl %eax
    pushl $0
    pushl %ecx
    pushl $0
    pushl %eax
    call *%edx
    movl (%esp), %esp
    popl %ecx
    movl %ecx, %fs:0
    addl $8, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    movl $2, %eax
    ret
    .text
)");

struct Registration {
  void* next;
  Handler handler;
  void* capture;
};

inline void* FrameCapture(void* frame) { return static_cast<Registration*>(frame)->capture; }

// Whether the handler is called for the unwinding of the frames, not to look for a handler.
inline bool Unwinding(const EXCEPTION_RECORD* record) {
  return (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0;
}

// Unwinds every frame inside the guard (their own handlers run) and resumes at the guard.
[[noreturn]] inline void UnwindAndResume(void* frame, EXCEPTION_RECORD* record) {
  pellim_seh_unwind_and_resume(frame, record, reinterpret_cast<const void*>(&RtlUnwind));
}

template <class Call>
struct GuardedCall {
  static std::uint32_t __cdecl Run(void* self) {
    auto& guarded = *static_cast<GuardedCall*>(self);
    try {
      guarded.call();
      return kReturned;
    } catch (...) {
      guarded.error = std::current_exception();
      return kGccException;
    }
  }

  Call& call;
  std::exception_ptr& error;
};

template <class Call>
Status RunGuarded(Call& call, Handler handler, void* capture, std::exception_ptr& error) {
  GuardedCall<Call> guarded{call, error};
  return static_cast<Status>(
      pellim_seh_guarded_call(&GuardedCall<Call>::Run, &guarded, handler, capture));
}

}  // namespace Seh
}  // namespace Plugin

#endif
