"""lint and lint_many: every place where a data file is read other than it looks, as the
findings of ``pellim lint``, one row each."""

from __future__ import annotations

import concurrent.futures
from typing import TYPE_CHECKING, Iterable, Optional, Union

import numpy as np

from . import _errors, _many, _paths, _pellim, _plugin, _reader, _source

if TYPE_CHECKING:
    import os

    import pandas

COLUMNS = ("file", "line", "column", "rule", "severity", "message", "text")


def _lint_one(path, max_per_rule, compression, cancel=None):
    with _source.opened(path, compression) as source:
        result = _plugin.plugin().lint(source.path, max_per_rule, cancel)
    if result["interrupted"]:
        return result  # stopped by another file's failure, which is raised instead
    if result["unreadable"]:
        raise _errors.exception_for(source.shown, ("not_opened",))
    if result["problem"]:
        raise RuntimeError(f"{source.shown}: {result['problem']}")
    return result


def _frame_of(files, results):
    import pandas as pd

    counts = [len(r["line"]) for r in results]
    categories = list(dict.fromkeys(files))
    position = {name: i for i, name in enumerate(categories)}
    codes = np.repeat(np.array([position[f] for f in files], dtype=np.int32), counts)
    column = np.concatenate([r["column"] for r in results]) if results else np.empty(0, np.int64)
    data = {
        "file": pd.Categorical.from_codes(codes, categories=categories),
        "line": np.concatenate([r["line"] for r in results]) if results
        else np.empty(0, np.int64),
        # 0 from the engine: the finding is about the whole line.
        "column": pd.arrays.IntegerArray(column, column == 0),
    }
    for name in ("rule", "severity", "message", "text"):
        data[name] = np.array([v for r in results for v in r[name]], dtype=object)
    return pd.DataFrame(data, columns=list(COLUMNS))


def _check_max_per_rule(max_per_rule):
    value = _reader.check_limit("max_per_rule", max_per_rule, 0)
    return -1 if value is None else value


def lint(path: _source.PathOrBuffer, *, max_per_rule: Optional[int] = None,
         compression: Optional[str] = "infer") -> "pandas.DataFrame":
    """The findings of ``pellim lint`` for one data file, one row each, in file order.

    The file is read twice: by the plug-in itself, as a host imports it, and strictly, field by
    field; every value the plug-in reads other than its text says is a finding. A file is
    never refused: one that fails the format check is linted all the same, and the failed
    check is a finding of its own.

    Columns: ``file`` (category), ``line`` (int64, from 1), ``column`` (Int64, from 1; <NA>
    where the finding is about the whole line), ``rule`` (a short id that does not change),
    ``severity`` ("error" where the import fails or loses data, "warning" where a value is
    read other than its text says), ``message`` (plain words: what the plug-in reads) and
    ``text`` (the line, shown safely).

    Parameters
    ----------
    path : as for read()
    max_per_rule : int, optional
        Keep at most this many findings of each rule; all by default.
    compression : as for read()

    Raises OSError (the file cannot be opened or read) and RuntimeError (the plug-in failed).

    >>> findings = pellim.lint("examples/short-line.M")
    >>> findings[["line", "rule", "severity"]]
    """
    limit = _check_max_per_rule(max_per_rule)
    _source.check_compression(compression)
    shown = _source.shown_name(path)
    with _reader.named_memory_error(shown):
        result = _lint_one(path, limit, compression)
    return _frame_of([shown], [result])


def lint_many(paths: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
              *, workers: Optional[int] = None, max_per_rule: Optional[int] = None,
              compression: Optional[str] = "infer") -> "pandas.DataFrame":
    """The findings of many files, as lint() gives them, in the files' order, linted on a
    pool of threads as read_many reads them (``paths`` and ``workers`` as for read_many).
    The first file that cannot be linted raises, and the other lints stop.

    >>> pellim.lint_many("examples/*.M").groupby(["file", "rule"], observed=True).size()
    """
    limit = _check_max_per_rule(max_per_rule)
    _source.check_compression(compression)
    files = _paths.expand(paths)
    count = _many.check_workers(workers, files)
    cancel = _pellim.Cancellation()
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=count, thread_name_prefix="pellim")
    try:
        futures = [pool.submit(_lint_one, f, limit, compression, cancel) for f in files]
        results = [future.result() for future in futures]
    except BaseException:
        cancel.cancel()
        raise
    finally:
        pool.shutdown(wait=True, cancel_futures=True)
    return _frame_of(files, results)
