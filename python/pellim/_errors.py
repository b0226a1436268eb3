"""The plug-in's failures as the exceptions Python users expect, each naming its file."""

import errno
import os
import warnings


class FormatError(ValueError):
    """The data file breaks its format: a line too short for its record, or a name that code
    page 1251 cannot decode.

    Attributes: ``path`` (the file as given), ``line`` (1-based) and ``reason`` (the plug-in's
    text, or ours for a name).
    """

    def __init__(self, path, line, reason):
        super().__init__(f"{path}: {reason}" if reason.startswith("line ")
                         else f"{path}: line {line}: {reason}")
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
        return FormatError(path, failure[2], failure[1])
    if kind == "name":
        return FormatError(path, failure[1], NAME_REASON)
    if kind == "os":
        code, text = failure[1], failure[2]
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


def settle(path, result, on_error, stacklevel=2):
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
