/*
 * Measures what the process holds by asking Windows directly: it tries handle values, walks the
 * heaps and scans the address space, keeping its working data on the stack. The totals include
 * whatever the process already held, so they are meant to be compared. ExpectNoGrowth does that
 * for two snapshots.
 */
#include "probes.h"

#include "check.h"

int OpenHandleCount() {
  // Handle values are multiples of 4; a few thousand cover every handle a test process holds
  // and the hundreds a leaking loop would add.
  int open = 0;
  for (uintptr_t value = 4; value < 0x8000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) != 0) ++open;
  }
  return open;
}

long long HeapBytesInUse() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  long long in_use = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    HeapEntry entry;
    // A null data pointer starts the walk at the heap's first entry; HeapWalk then advances the
    // same entry until it returns 0.
    entry.data = nullptr;
    while (HeapWalk(heaps[i], &entry) != 0) {
      if ((entry.flags & kHeapEntryBusy) != 0) in_use += entry.size;
    }
  }
  return in_use;
}

long long CommittedBytes() {
  long long committed = 0;
  const char* address = nullptr;
  MemoryRegion region;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.state == kMemCommit) committed += region.size;
    const char* next = static_cast<const char*>(region.base) + region.size;
    // Stops if the next address wraps round at the top of the address space, which would otherwise
    // restart the scan.
    if (next <= address) break;
    address = next;
  }
  return committed;
}

void ExpectNoGrowth(const ResourceSnapshot& before, const ResourceSnapshot& after,
                    long long heap_slack, long long committed_slack, const char* what) {
  printf("  %s: handles %d -> %d, heap in use %lld -> %lld, committed %lld -> %lld\n", what,
         before.handles, after.handles, before.heap_bytes, after.heap_bytes, before.committed_bytes,
         after.committed_bytes);
  if (after.handles > before.handles) {
    ReportFailure(__FILE__, __LINE__, "%s left %d more open handles", what,
                  after.handles - before.handles);
  }
  // Growth equal to the slack passes: with 5000 allowed, 5000 is accepted and 5001 reported.
  // Shrinking passes too.
  if (after.heap_bytes - before.heap_bytes > heap_slack) {
    ReportFailure(__FILE__, __LINE__, "%s left %lld more heap bytes in use (allowed %lld)", what,
                  after.heap_bytes - before.heap_bytes, heap_slack);
  }
  if (after.committed_bytes - before.committed_bytes > committed_slack) {
    ReportFailure(__FILE__, __LINE__, "%s left %lld more bytes committed (allowed %lld)", what,
                  after.committed_bytes - before.committed_bytes, committed_slack);
  }
}
