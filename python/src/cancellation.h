#pragma once
// A stop shared by the imports and lints the Python half runs side by side: one failing, or
// Ctrl-C, stops the others at their next line.

#include <atomic>

namespace pellim_python {

// Set from any thread to stop the imports that share it at their next line.
struct Cancellation {
  std::atomic<bool> flag{false};
};

}  // namespace pellim_python
