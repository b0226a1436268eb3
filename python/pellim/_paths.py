"""Paths as the readers take them: str, bytes or os.PathLike, one file or a glob pattern."""

from __future__ import annotations

import errno
import glob
import os
import re

_PATTERN = re.compile(r"[*?[]")


def fspath(path):
    """The path as text, or TypeError for something that is no path."""
    try:
        text = os.fspath(path)
    except TypeError:
        raise TypeError(
            f"path must be str, bytes or os.PathLike, not {type(path).__name__}") from None
    if isinstance(text, bytes):
        text = os.fsdecode(text)
    if "\0" in text:
        raise ValueError(f"embedded null character in path {text!r}")
    return text


def expand(paths):
    """The files named by one path, one glob pattern (``**`` for any number of folders) or an
    iterable of paths, in order; ``~`` expanded."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        text = os.path.expanduser(fspath(paths))
        if _PATTERN.search(text) and not os.path.exists(text):
            found = sorted(p for p in glob.glob(text, recursive=True) if not os.path.isdir(p))
            if not found:
                raise FileNotFoundError(errno.ENOENT, "no file matches the pattern", text)
            return found
        return [text]
    try:
        items = list(paths)
    except TypeError:
        raise TypeError("paths must be a path, a glob pattern or an iterable of paths, not "
                        f"{type(paths).__name__}") from None
    return [os.path.expanduser(fspath(item)) for item in items]
