#pragma once
// The few Win32 and C runtime functions the MSVC-ABI test hosts call, declared here because the
// hosts are built without any platform header: kernel32 and oleaut32 in stdcall, the C runtime
// in cdecl. The import libraries come from the .def files beside this header.

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

typedef void* HANDLE;
typedef void* HMODULE;
typedef int BOOL;
typedef uint32_t DWORD;
typedef wchar_t* BSTR;

#define PELLIM_SYSTEM extern "C" __declspec(dllimport)

// kernel32
PELLIM_SYSTEM BOOL __stdcall CloseHandle(HANDLE handle);
PELLIM_SYSTEM BOOL __stdcall CreateDirectoryW(const wchar_t* path, void* security);
PELLIM_SYSTEM HANDLE __stdcall CreateFileW(const wchar_t* path, DWORD access, DWORD share,
                                           void* security, DWORD disposition, DWORD flags,
                                           HANDLE template_file);
PELLIM_SYSTEM HANDLE __stdcall CreateThread(void* security, size_t stack_size,
                                            DWORD(__stdcall* start)(void* parameter),
                                            void* parameter, DWORD flags, DWORD* thread_id);
PELLIM_SYSTEM BOOL __stdcall DeleteFileW(const wchar_t* path);
PELLIM_SYSTEM BOOL __stdcall FreeLibrary(HMODULE module);
PELLIM_SYSTEM DWORD __stdcall GetCurrentProcessId();
PELLIM_SYSTEM BOOL __stdcall GetHandleInformation(HANDLE handle, DWORD* flags);
PELLIM_SYSTEM DWORD __stdcall GetLastError();
PELLIM_SYSTEM DWORD __stdcall GetModuleFileNameW(HMODULE module, wchar_t* path, DWORD size);
PELLIM_SYSTEM void* __stdcall GetProcAddress(HMODULE module, const char* name);
PELLIM_SYSTEM DWORD __stdcall GetProcessHeaps(DWORD count, HANDLE* heaps);
PELLIM_SYSTEM DWORD __stdcall GetTempPathW(DWORD size, wchar_t* path);
PELLIM_SYSTEM void* __stdcall HeapAlloc(HANDLE heap, DWORD flags, size_t size);
PELLIM_SYSTEM HANDLE __stdcall HeapCreate(DWORD options, size_t initial, size_t maximum);
PELLIM_SYSTEM BOOL __stdcall HeapFree(HANDLE heap, DWORD flags, void* block);
PELLIM_SYSTEM BOOL __stdcall HeapValidate(HANDLE heap, DWORD flags, const void* block);
PELLIM_SYSTEM HMODULE __stdcall LoadLibraryW(const wchar_t* path);
PELLIM_SYSTEM BOOL __stdcall RemoveDirectoryW(const wchar_t* path);
PELLIM_SYSTEM DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
PELLIM_SYSTEM BOOL __stdcall WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written,
                                       void* overlapped);

constexpr DWORD kInfinite = 0xFFFFFFFF;
constexpr DWORD kGenericWrite = 0x40000000;
constexpr DWORD kCreateAlways = 2;
constexpr DWORD kFileAttributeNormal = 0x80;
#define PELLIM_INVALID_HANDLE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

// HeapWalk's entry, 28 bytes on 32-bit Windows.
struct HeapEntry {
  void* data;
  DWORD size;
  uint8_t overhead;
  uint8_t region_index;
  uint16_t flags;
  DWORD block[4];  // the block or region part; the walk reads only the fields above
};
static_assert(sizeof(HeapEntry) == 28);
constexpr uint16_t kHeapEntryBusy = 0x0004;
PELLIM_SYSTEM BOOL __stdcall HeapWalk(HANDLE heap, HeapEntry* entry);

// VirtualQuery's record, 28 bytes on 32-bit Windows.
struct MemoryRegion {
  void* base;
  void* allocation_base;
  DWORD allocation_protect;
  size_t size;
  DWORD state;
  DWORD protect;
  DWORD type;
};
static_assert(sizeof(MemoryRegion) == 28);
constexpr DWORD kMemCommit = 0x1000;
constexpr DWORD kMemFree = 0x10000;
PELLIM_SYSTEM size_t __stdcall VirtualQuery(const void* address, MemoryRegion* region, size_t size);

// oleaut32
PELLIM_SYSTEM void __stdcall SysFreeString(BSTR text);
PELLIM_SYSTEM uint32_t __stdcall SysStringLen(BSTR text);

// The C runtime: msvcrt.dll, or vcruntime140.dll with ucrtbase.dll. The same functions on both,
// but ucrtbase.dll exports neither printf nor _vsnprintf, only the formatting function they are
// made of: on it the host defines them (runtime_ucrt.cpp), as the runtime's headers do inline.
#ifdef PELLIM_HOST_UCRT
#define PELLIM_FORMATTING extern "C"
#else
#define PELLIM_FORMATTING PELLIM_SYSTEM
#endif
PELLIM_FORMATTING int __cdecl _vsnprintf(char* buffer, size_t size, const char* format,
                                         va_list args);
PELLIM_FORMATTING int __cdecl printf(const char* format, ...);
PELLIM_SYSTEM __declspec(noreturn) void __cdecl exit(int status);
PELLIM_SYSTEM int __cdecl fflush(void* stream);
PELLIM_SYSTEM void* __cdecl memcpy(void* to, const void* from, size_t size);
PELLIM_SYSTEM void* __cdecl memmove(void* to, const void* from, size_t size);
PELLIM_SYSTEM void* __cdecl memset(void* to, int value, size_t size);
PELLIM_SYSTEM int __cdecl strcmp(const char* a, const char* b);
PELLIM_SYSTEM size_t __cdecl strlen(const char* text);
PELLIM_SYSTEM const char* __cdecl strstr(const char* text, const char* part);

// The program's arguments, from the runtime's startup data (runtime_*.cpp).
void HostArguments(int* argc, char*** argv);

// The host's own heap: what the host allocates (its operator new, and on msvcrt.dll the texts of
// its own standard exceptions) comes from here, apart from the plug-in's, as a host's runtime
// heap is apart from the plug-in's C runtime.
HANDLE HostHeap();
void* HostAllocate(size_t size);
// False when the block is not one of the host heap's (a text the plug-in's runtime allocated
// and the host was told to free): the host counts those as faults.
bool HostFree(void* block);
