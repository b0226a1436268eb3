#pragma once
// Every operation of the plug-in's table and of the host's sink is called in the platform's
// standard calling convention (stdcall on 32-bit Windows), with the object as first argument.
// The platform's own compiler names 32-bit x86 _M_IX86, GCC and clang __i386__; without the
// attribute a member function of the platform's compiler would be thiscall. The 64-bit native
// build has one convention only.

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define PELLIM_CALL __stdcall
#else
#define PELLIM_CALL
#endif
