"""read, read_arrays, check and info: one data file through the plug-in."""

import os

from . import _errors, _frame, _paths, _pellim, _plugin
from ._progress import Progress


def _size_of(path):
    try:
        return os.stat(path).st_size
    except OSError:
        return 0


def import_file(path, on_error, progress=None, cancel=None, stacklevel=2):
    """The columns of one file; raises its failure, or warns of it with on_error="keep"."""
    result = _plugin.plugin().import_file(path, progress, cancel)
    _errors.settle(path, result, on_error, stacklevel + 1)
    return result


def _import_with_progress(path, progress, on_error):
    with Progress(progress, _size_of(path)) as bar:
        advance = bar.callback()
        result = import_file(path, on_error, advance, stacklevel=4)
        bar.finish_file(_size_of(path), advance)
    return result


def read(path, *, columns=None, progress=False, on_error="raise"):
    """Read a data file into a DataFrame, one row a record, in file order.

    Parameters
    ----------
    path : str, bytes or os.PathLike
    columns : list of str, optional
        Some of ``line`` (int64), ``code`` (category: M, G, I, K), ``name`` (str, decoded from
        code page 1251), ``value``, ``value_a``, ``value_b`` (float64, NaN where the record has
        none) and ``kind`` (Int8: 1, 2, 3; <NA> for M); all of them by default.
    progress : bool
        Show a bar over the bytes read, when stderr is a terminal.
    on_error : "raise" or "keep"
        "raise" (the default): a failure raises and nothing is returned. "keep": the records
        read before the failure are returned and the failure becomes a PartialReadWarning.

    Raises
    ------
    FormatError
        A line too short for its record, or a name code page 1251 cannot decode (``.path``,
        ``.line``, ``.reason``).
    FileNotFoundError, OSError
        The file cannot be opened or read (``.errno``, ``.filename``).
    UnicodeEncodeError
        The path holds a character outside code page 1251, which the plug-in cannot take.
    TypeError
        An argument of the wrong type.

    Examples
    --------
    >>> df = pellim.read("examples/sample.M")
    >>> df[df.code == "G"][["name", "value_a", "value_b"]]
    """
    chosen = _frame.check_columns(columns)
    _errors.check_on_error(on_error)
    text = _paths.fspath(path)
    return _frame.frame(_import_with_progress(text, progress, on_error), chosen)


def read_arrays(path, *, columns=None, progress=False, on_error="raise"):
    """Read a data file into a dict of numpy arrays, for use without pandas.

    The arrays are those of read(): ``line`` int64, ``code`` one-character str (U1), ``name``
    object (str), ``value``, ``value_a``, ``value_b`` float64 with NaN where the record has
    none, and ``kind`` int8 with 0 where it has none (M). Arguments and errors as for read().

    >>> arrays = pellim.read_arrays("examples/sample.M")
    >>> arrays["value"][arrays["code"] == "M"].sum()
    """
    chosen = _frame.check_columns(columns)
    _errors.check_on_error(on_error)
    text = _paths.fspath(path)
    return _frame.arrays(_import_with_progress(text, progress, on_error), chosen)


def _first_lines(path):
    """The file's first two lines as the plug-in reads text (ending at a zero byte or Ctrl-Z),
    each cut to its first 4096 bytes: the check looks at their first characters only."""
    lines = [bytearray()]
    with open(path, "rb") as file:
        while True:
            chunk = file.read(65536)
            if not chunk:
                break
            ends = [at for at in (chunk.find(b"\0"), chunk.find(b"\x1a")) if at >= 0]
            if ends:
                chunk = chunk[:min(ends)]
            for k, piece in enumerate(chunk.split(b"\n")):
                if k > 0:
                    if len(lines) == 2:
                        return [bytes(line).rstrip(b"\r") for line in lines]
                    lines.append(bytearray())
                line = lines[-1]
                if len(line) < 4096:
                    line += piece[:4096 - len(line)]
            if ends:
                break
    lines.append(bytearray())
    return [bytes(line).rstrip(b"\r") for line in lines[:2]]


def check(path):
    """Whether the file looks like a data file of this format: the plug-in's check of its
    first two lines (each must begin with M, G, I, K or F).

    >>> pellim.check("examples/sample.M")
    True
    """
    text = _paths.fspath(path)
    first, second = _first_lines(text)
    return _plugin.plugin().check_format(first, second)


def info():
    """The plug-in's identity, the module loaded and the package's version.

    >>> pellim.info()["name"]
    'Pellim'
    """
    identity = _plugin.plugin().identity()
    identity["version"] = _pellim.VERSION
    return identity
