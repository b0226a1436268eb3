"""Pellim.so, loaded once per process the way a host loads it, and shared by every import."""

from __future__ import annotations

import os
import threading

from . import _pellim

_lock = threading.Lock()
_plugin = None


def module_path() -> str:
    """The Pellim.so to load: $PELLIM_PLUGIN, else the one in the package's lib/ folder (the
    build tree and the wheel), else the installed one in the library folder of the same
    prefix."""
    chosen = os.environ.get("PELLIM_PLUGIN")
    if chosen:
        return chosen
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = [
        os.path.join(here, "lib", "Pellim.so"),
        os.path.normpath(os.path.join(here, _pellim.MODULE_DIR_FROM_PACKAGE, "Pellim.so")),
    ]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return candidate
    raise _pellim.ModuleError(
        "cannot find the plug-in Pellim.so (looked in " + " and ".join(candidates)
        + "); set PELLIM_PLUGIN to its path")


def plugin():
    """The process's plug-in object; the plug-in is safe to share between threads."""
    global _plugin
    if _plugin is None:
        with _lock:
            if _plugin is None:
                _plugin = _pellim.Plugin(module_path())
    return _plugin
