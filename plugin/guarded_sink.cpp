#include "plugin/guarded_sink.h"

#ifdef PELLIM_MSVC_EXCEPTIONS

// The guard of one call into the host's sink, as seh_guard.h's pellim_seh_guarded_call, but
// calling the host's table slot itself, so that no thunk and no exception_ptr is made per call:
//
//   pellim_guarded_sink_call(handler, capture, slot, host, word0, word1)
//
// pushes word1, word0 and host and calls slot. A slot of the sink takes at most two words after
// the object and pops what it takes; the frame is left by EBP, so the words it does not take
// do no harm. The registration and the saved registers lie where seh_guard.h's frame has them,
// so the handler resumes here with Seh::UnwindAndResume.
//
// A GCC exception from the call (a MinGW host's) passes this frame by its unwinding
// information: the cleanup at Lpellim_sink_cleanup takes the registration off FS:[0] while the
// frame is still alive, and the exception goes on to the caller, which catches it. The call to
// _Unwind_Resume has an entry of its own, without a landing pad, as the personality routine
// ends the program at a call that has none.
asm(R"(
    .text
    .p2align 4
    .globl _pellim_guarded_sink_call
    .def _pellim_guarded_sink_call; .scl 2; .type 32; .endef
_pellim_guarded_sink_call:
Lpellim_sink_begin:
    .cfi_startproc
    .cfi_personality 0x9b, Lpellim_sink_personality
    .cfi_lsda 0x1b, Lpellim_sink_lsda
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    .cfi_offset %ebx, -12
    .cfi_offset %esi, -16
    .cfi_offset %edi, -20
    pushl 12(%ebp)
    pushl 8(%ebp)
    pushl %fs:0
    movl %esp, %fs:0
    pushl 28(%ebp)
    pushl 24(%ebp)
    pushl 20(%ebp)
Lpellim_sink_call_begin:
    call *16(%ebp)
Lpellim_sink_call_end:
    movl -24(%ebp), %ecx
    movl %ecx, %fs:0
    leal -12(%ebp), %esp
    .cfi_remember_state
    popl %edi
    .cfi_restore %edi
    popl %esi
    .cfi_restore %esi
    popl %ebx
    .cfi_restore %ebx
    popl %ebp
    .cfi_restore %ebp
    .cfi_def_cfa %esp, 4
    ret
Lpellim_sink_cleanup:
    .cfi_restore_state
    movl -24(%ebp), %ecx
    movl %ecx, %fs:0
    leal -28(%ebp), %esp
    movl %eax, (%esp)
Lpellim_sink_resume_begin:
    call __Unwind_Resume
Lpellim_sink_resume_end:
    .cfi_endproc

    .section .gcc_except_table,"w"
Lpellim_sink_lsda:
    .byte 0xff
    .byte 0xff
    .byte 0x1
    .uleb128 Lpellim_sink_sites_end - Lpellim_sink_sites
Lpellim_sink_sites:
    .uleb128 Lpellim_sink_call_begin - Lpellim_sink_begin
    .uleb128 Lpellim_sink_call_end - Lpellim_sink_call_begin
    .uleb128 Lpellim_sink_cleanup - Lpellim_sink_begin
    .uleb128 0
    .uleb128 Lpellim_sink_resume_begin - Lpellim_sink_begin
    .uleb128 Lpellim_sink_resume_end - Lpellim_sink_resume_begin
    .uleb128 0
    .uleb128 0
Lpellim_sink_sites_end:

    .data
    .p2align 2
Lpellim_sink_personality:
    .long ___gxx_personality_v0
    .text
)");

#endif
