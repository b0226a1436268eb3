#pragma once
// Every operation of the plug-in's table and of the host's sink is called in the platform's
// standard calling convention (stdcall on 32-bit Windows), with the object as first argument.
// The 64-bit native build has one convention only.

#if defined(_WIN32) && defined(__i386__)
#define PELLIM_CALL __stdcall
#else
#define PELLIM_CALL
#endif
