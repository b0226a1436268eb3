"""read, read_arrays, check and info: one data file through the plug-in."""

from __future__ import annotations

import contextlib
from typing import TYPE_CHECKING, Any, Dict, Iterator, Optional, Sequence, Union

import numpy as np

from . import _errors, _frame, _pellim, _plugin, _source
from ._parts import PartsReader
from ._progress import Progress
from ._source import PathOrBuffer

if TYPE_CHECKING:
    import pandas


def check_limit(name: str, value, least: int) -> Optional[int]:
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be an int or None, not {type(value).__name__}")
    if value < least:
        raise ValueError(f"{name} must be at least {least}, not {value}")
    return int(value)


def check_flag(name: str, value) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def format_refusal(source: _source.Source) -> Optional[int]:
    """The host's check before an import, the plug-in's CheckFormat of the first two lines:
    None if the file passes, else the line that fails it. An empty file is no data file of
    another format: it has no records."""
    if _source.size_of(source.path) == 0:
        return None
    try:
        first, second = _first_lines(source.path)
    except OSError:
        return None  # the import meets the same failure and reports it as its own

    plugin = _plugin.plugin()
    if plugin.check_format(first, second):
        return None
    return 2 if plugin.check_format(first, first) else 1


@contextlib.contextmanager
def named_memory_error(shown: str) -> Iterator[None]:
    try:
        yield
    except MemoryError as error:
        raise MemoryError(f"{shown}: not enough memory to read the file") from error


def import_file(source: _source.Source, on_error: str, progress=None, cancel=None,
                columns: Sequence[str] = _frame.COLUMNS, nrows: Optional[int] = None,
                check: bool = True, settle: bool = True, stacklevel: int = 2) -> dict:
    """The columns of one file; raises its failure, or warns of it with on_error="keep" (or
    leaves it in the result's "error" for the caller, with settle=False)."""
    refused_at = format_refusal(source) if check else None
    if refused_at is not None:
        result = _frame.empty_result()
        result["error"] = ("not_of_format", refused_at)
    else:
        options = {"columns": _frame.column_bits(columns)}
        if nrows is not None:
            options["limit"] = nrows
        with named_memory_error(source.shown):
            result = _plugin.plugin().import_file(source.path, progress, cancel, **options)
    if settle:
        _errors.settle(source.shown, result, on_error, stacklevel + 1)
    return result


def _import_with_progress(source, progress, on_error, columns, nrows, check):
    with Progress(progress, _source.size_of(source.path)) as bar:
        advance = bar.callback()
        result = import_file(source, on_error, advance, columns=columns, nrows=nrows,
                             check=check, stacklevel=5)
        bar.finish_file(_source.size_of(source.path), advance)
    return result


def _read(path, columns, chunksize, nrows, compression, check, progress, on_error, make):
    chosen = _frame.check_columns(columns)
    chunksize = check_limit("chunksize", chunksize, 1)
    nrows = check_limit("nrows", nrows, 0)
    _source.check_compression(compression)
    check_flag("check", check)
    check_flag("progress", progress)
    _errors.check_on_error(on_error)
    if chunksize is not None:
        return PartsReader(path, chosen, chunksize, nrows, compression, check, progress,
                           on_error, make)
    with _source.opened(path, compression) as source:
        result = _import_with_progress(source, progress, on_error, chosen, nrows, check)
    return make(result, chosen, 0)


def read(path: PathOrBuffer, *, columns: Optional[Sequence[str]] = None,
         chunksize: Optional[int] = None, nrows: Optional[int] = None,
         compression: Optional[str] = "infer", check: bool = True, progress: bool = False,
         on_error: str = "raise") -> Union["pandas.DataFrame", PartsReader]:
    """Read a data file into a DataFrame, one row a record, in file order.

    Parameters
    ----------
    path : str, bytes, os.PathLike or a binary file-like object
        ``~`` is expanded. A path with characters outside code page 1251 is read all the same.
        A file-like object (``read()`` giving bytes) is copied to a temporary file first.
    columns : list of str, optional
        Some of ``line`` (int64), ``code`` (category: M, G, I, K), ``name`` (str, decoded from
        code page 1251), ``value``, ``value_a``, ``value_b`` (float64, NaN where the record has
        none) and ``kind`` (Int8: 1, 2, 3; <NA> for M); all of them by default. Only the
        chosen columns are stored while the file is read.
    chunksize : int, optional
        Read in parts of at most this many records: the result is then an iterator of
        DataFrames in file order (and a context manager), whose ``pd.concat`` is the whole
        file's frame. The file is read on a thread of its own, a few parts ahead at most.
    nrows : int, optional
        Read the first nrows records only; the import stops there.
    compression : "infer", "gzip", "bz2", "xz", "zip" or None
        "infer" (the default) takes it from the file name's ending (.gz, .bz2, .xz, .zip); a
        zip archive must hold one file. The file is decompressed into a temporary file (in
        ``tempfile.gettempdir()``, removed afterwards). None reads the file as it is.
    check : bool
        True (the default): first apply the plug-in's format check to the first two lines, as
        a host does, and raise FormatError for a file that fails it (an empty file passes).
        False: import the file anyway.
    progress : bool
        Show a bar over the bytes read, when stderr is a terminal.
    on_error : "raise" or "keep"
        "raise" (the default): a failure raises and nothing is returned. "keep": the records
        read before the failure are returned and the failure becomes a PartialReadWarning.

    Raises
    ------
    FormatError
        Not a data file of this format, a line too short for its record, or a name code
        page 1251 cannot decode (``.path``, ``.line``, ``.reason``).
    FileNotFoundError, OSError
        The file cannot be opened or read (``.errno``, ``.filename``).
    MemoryError
        Not enough memory; the message names the file.
    TypeError, ValueError
        An argument of the wrong type or value.

    Examples
    --------
    >>> df = pellim.read("examples/sample.M")
    >>> df[df.code == "G"][["name", "value_a", "value_b"]]
    >>> with pellim.read("big.L", chunksize=100_000, columns=["code", "value"]) as parts:
    ...     total = sum(part.value.sum() for part in parts)
    """
    return _read(path, columns, chunksize, nrows, compression, check, progress, on_error,
                 _frame.frame)


def read_arrays(path: PathOrBuffer, *, columns: Optional[Sequence[str]] = None,
                chunksize: Optional[int] = None, nrows: Optional[int] = None,
                compression: Optional[str] = "infer", check: bool = True,
                progress: bool = False,
                on_error: str = "raise") -> Union[Dict[str, np.ndarray], PartsReader]:
    """Read a data file into a dict of numpy arrays, for use without pandas.

    The arrays are those of read(): ``line`` int64, ``code`` one-character str (U1), ``name``
    object (str), ``value``, ``value_a``, ``value_b`` float64 with NaN where the record has
    none, and ``kind`` int8 with 0 where it has none (M). Arguments and errors as for read();
    with ``chunksize``, an iterator of such dicts.

    >>> arrays = pellim.read_arrays("examples/sample.M")
    >>> arrays["value"][arrays["code"] == "M"].sum()
    """
    return _read(path, columns, chunksize, nrows, compression, check, progress, on_error,
                 _frame.arrays)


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


def check(path: PathOrBuffer, *, compression: Optional[str] = "infer") -> bool:
    """Whether the file looks like a data file of this format: the plug-in's check of its
    first two lines (each must begin with M, G, I, K or F).

    >>> pellim.check("examples/sample.M")
    True
    """
    _source.check_compression(compression)
    with _source.opened(path, compression) as source:
        first, second = _first_lines(source.path)
    return _plugin.plugin().check_format(first, second)


def info() -> Dict[str, Any]:
    """The plug-in's identity, the module loaded and the package's version.

    >>> pellim.info()["name"]
    'Pellim'
    """
    identity = _plugin.plugin().identity()
    identity["version"] = _pellim.VERSION
    return identity
