"""The plug-in's failures as the exceptions Python users expect, each naming its file."""

from __future__ import annotations

import errno
import os
import re
import warnings
from typing import Optional


class FormatError(ValueError):
    """The data file breaks its format: it is not a data file of this format at all (its first
    two lines do not begin with record codes), a line is too short for its record, or a name
    holds a byte that code page 1251 cannot decode.

    Attributes: ``path`` (the file as given), ``line`` (1-based, the line at fault) and
    ``reason`` (what is wrong with it, without the line). ``str()`` is
    ``"{path}: line {line}: {reason}"``.
    """

    def __init__(self, path: str, line: Optional[int], reason: str):
        where = f"{path}: line {line}" if line is not None else f"{path}"
        super().__init__(f"{where}: {reason}")
        self.path = path
        self.line = line
        self.reason = reason

    def __reduce__(self):
        return (type(self), (self.path, self.line, self.reason))


class PartialReadWarning(UserWarning):
    """With ``on_error="keep"``: a file failed part way; the records before the failure were
    kept. ``error`` is the exception that ``on_error="raise"`` would have raised."""

    def __init__(self, error):
        super().__init__(f"kept the records read before the failure: {error}")
        self.error = error


NAME_REASON = "the name cannot be decoded from code page 1251 (byte 0x98 has no character)"
NOT_OF_FORMAT = "not a data file of this format: each of the first two lines must begin with " \
    "a record code (M, G, I, K or F)"
TOO_LARGE = "the file is 2 GiB or larger, more than the plug-in can read (its sizes and " \
    "positions are 32-bit)"
# The plug-in's text for a short line begins with the line it names.
_LINE_PREFIX = re.compile(r"^line (\d+): ")


def _format_error(path, line, text):
    found = _LINE_PREFIX.match(text)
    if found:
        return FormatError(path, int(found.group(1)), text[found.end():])
    return FormatError(path, line, text)


def _unopened(path):
    """Why a file the plug-in gave nothing for cannot be read, as the system says it."""
    try:
        with open(path, "rb"):
            pass
    except OSError as error:
        return error
    return OSError(errno.EIO, os.strerror(errno.EIO), path)


def _outside_code_page(path, reason):
    for index, character in enumerate(path):
        try:
            character.encode("cp1251")
        except UnicodeEncodeError:
            return UnicodeEncodeError("cp1251", path, index, index + 1, reason)
    return ValueError(f"{path}: {reason}")


def exception_for(path, failure):
    """The exception for an import's failure, as _pellim describes it."""
    kind = failure[0]
    if kind == "format":
        return _format_error(path, failure[2], failure[1])
    if kind == "not_of_format":
        return FormatError(path, failure[1], NOT_OF_FORMAT)
    if kind == "name":
        return FormatError(path, failure[1], NAME_REASON)
    if kind == "os":
        code, text = failure[1], failure[2]
        if code == errno.EFBIG:
            text = TOO_LARGE
        return OSError(code, text or os.strerror(code), path)
    if kind == "path":
        return _outside_code_page(path, failure[1])
    if kind == "not_opened":
        return _unopened(path)
    if kind == "cancelled":
        return RuntimeError(f"{path}: the import was cancelled")
    return RuntimeError(f"{path}: the plug-in failed: {failure[1]}")


ON_ERROR = ("raise", "keep")


def check_on_error(on_error):
    if not isinstance(on_error, str):
        raise TypeError(f"on_error must be a str, not {type(on_error).__name__}")
    if on_error not in ON_ERROR:
        raise ValueError(f"on_error must be 'raise' or 'keep', not {on_error!r}")


def settle(path: str, result: dict, on_error: str, stacklevel: int = 2) -> None:
    """Raises the import's failure, or with on_error="keep" warns of it; the records are then
    those read before it."""
    failure = result["error"]
    if failure is None:
        return
    error = exception_for(path, failure)
    if on_error == "raise":
        raise error
    # The warning names the caller's line, stacklevel frames up from this one.
    warnings.warn(PartialReadWarning(error), stacklevel=stacklevel)
