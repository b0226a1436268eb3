// What the compiler's code for the platform ABI expects from a C runtime and its startup, for a
// test host linked with no runtime library but the runtime's DLLs, whichever they are: the
// host's heap, operator new and delete, type_info's table, _fltused and the entry point. What
// differs between the runtimes is in runtime_msvcrt.cpp and runtime_ucrt.cpp.

#include "host_standard_exceptions.h"
#include "system_api.h"

extern "C" {
// Referenced by every object that uses floating point; its value does not matter.
int _fltused = 0;
}

HANDLE HostHeap() {
  static HANDLE heap = HeapCreate(0, 0, 0);
  return heap;
}

void* HostAllocate(size_t size) { return HeapAlloc(HostHeap(), 0, size == 0 ? 1 : size); }

bool HostFree(void* block) { return block == nullptr || HeapFree(HostHeap(), 0, block) != 0; }

void* operator new(size_t size) {
  void* block = HostAllocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { HostFree(block); }
void operator delete(void* block, size_t) noexcept { HostFree(block); }
void operator delete[](void* block) noexcept { HostFree(block); }
void operator delete[](void* block, size_t) noexcept { HostFree(block); }

// type_info objects are the compiler's and the runtime's static data; none is ever destroyed.
type_info::~type_info() {}

// The table the compiler points every type descriptor at. The compiler emits one for classes
// it defines; for type_info it expects the runtime library to have one, and neither msvcrt.dll
// nor vcruntime140.dll exports it. Its one entry is the scalar deleting destructor (thiscall, with
// a flags argument); it never frees, for no type descriptor is allocated.
namespace {
void __thiscall TypeInfoDestructor(type_info* self, unsigned) { self->~type_info(); }
}  // namespace
extern "C" const void* const type_info_table[1] __asm__("??_7type_info@@6B@") = {
    reinterpret_cast<const void*>(&TypeInfoDestructor)};

// The stack probe the compiler calls in the prologue of a function whose frame is over a page
// (EAX: the frame's size): it touches each page from the top down, so the system grows the
// stack page by page, then lowers ESP by the frame. msvcrt.dll names one but leaves it
// unimplemented under Wine; the current runtime keeps it in a static library.
__asm__(R"(
    .text
    .globl __chkstk
__chkstk:
    pushl %ecx
    leal 8(%esp), %ecx
1:  cmpl $0x1000, %eax
    jb 2f
    subl $0x1000, %ecx
    testl %eax, (%ecx)
    subl $0x1000, %eax
    jmp 1b
2:  subl %eax, %ecx
    testl %eax, (%ecx)
    movl %esp, %eax
    movl %ecx, %esp
    movl (%eax), %ecx
    jmpl *4(%eax)
)");

int RunHostTests(int argc, char** argv);

// The process's entry point (no C runtime startup is linked): the runtime initialised itself
// when the loader attached it; the arguments come from it too.
extern "C" void __stdcall HostEntry() {
  int argc = 0;
  char** argv = nullptr;
  HostArguments(&argc, &argv);
  exit(RunHostTests(argc, argv));
}
