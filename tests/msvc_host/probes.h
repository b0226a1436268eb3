#pragma once
// What an import may leave behind in the host's process, measured from outside the plug-in:
// open handles, heap blocks, committed memory and the head of the exception registration chain.

#include "system_api.h"

// Wine answers GetProcessHandleCount with 0, so handles are counted by asking about each
// handle value in turn.
int OpenHandleCount();
// Bytes in use in every heap of the process (the host's, the system's, the C runtime's).
long long HeapBytesInUse();
// Committed bytes of the process's address space.
long long CommittedBytes();

// FS:[0], the innermost exception registration record of the thread.
inline uint32_t ExceptionChainHead() {
  uint32_t head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

struct ResourceSnapshot {
  int handles;
  long long heap_bytes;
  long long committed_bytes;
  static ResourceSnapshot Take() { return {OpenHandleCount(), HeapBytesInUse(), CommittedBytes()}; }
};

// Reports (as failures of the running case) growth of handles, or of heap or committed memory
// beyond what the given counts of bytes allow, between the two snapshots.
void ExpectNoGrowth(const ResourceSnapshot& before, const ResourceSnapshot& after,
                    long long heap_slack, long long committed_slack, const char* what);
