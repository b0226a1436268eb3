#pragma once
// What the bindings ask of the interpreter: a path in its own wide text, and whether the
// calling thread is the one that runs its signal handlers. Both need the interpreter's lock.

#include <pybind11/pybind11.h>

#include <string>

namespace pellim_python {

// The path as the interpreter's own wide text: a character the file system gave as an
// undecodable byte stays the lone surrogate it became, which the plug-in refuses.
std::wstring WidePath(const pybind11::str& path_text);

// Only the interpreter's main thread runs signal handlers, so only there can a Ctrl-C be seen.
bool OnMainThread();

}  // namespace pellim_python
