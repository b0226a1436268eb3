#pragma once
// A stand-in for the platform runtime's stdio.h: printf alone.

extern "C" __declspec(dllimport) int __cdecl printf(const char* format, ...);
