#pragma once
// Ctrl-C: the first press asks the running import to stop at its next line, through the sink's
// CanContinue, so what was read so far is still written out whole. A second press ends the
// program at once, as if pellim had never caught the first.

#include <atomic>

namespace pellim_cli {

// Set by the handler; read by the sink. Lock-free, so the handler may touch it.
std::atomic<bool>& InterruptFlag();

void InstallInterruptHandler();

}  // namespace pellim_cli
