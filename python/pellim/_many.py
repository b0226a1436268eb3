"""read_many: many data files on a pool of threads into one DataFrame."""

from __future__ import annotations

import concurrent.futures
import os
from typing import TYPE_CHECKING, Iterable, Optional, Sequence, Union

import numpy as np

from . import _errors, _frame, _paths, _pellim, _reader, _source
from ._progress import Progress

if TYPE_CHECKING:
    import pandas

# The default pool: more threads than this gain little, as the files' reading and the
# interpreter's lock for the names come to bound it.
MOST_DEFAULT_WORKERS = 8


def check_workers(workers, files):
    if workers is None:
        return max(1, min(len(files), os.cpu_count() or 1, MOST_DEFAULT_WORKERS))
    if isinstance(workers, bool) or not isinstance(workers, int):
        raise TypeError(f"workers must be an int or None, not {type(workers).__name__}")
    if workers < 1:
        raise ValueError(f"workers must be at least 1, not {workers}")
    return workers


def import_files(files, workers, progress, on_error, columns=_frame.COLUMNS, check=True,
                 compression="infer"):
    """The results of the files' imports, in the files' order. The plug-in object is shared:
    its imports take nothing of each other's, and each runs without Python's lock. A failure
    with on_error="raise" (or Ctrl-C) stops the imports still running at their next line."""
    cancel = _pellim.Cancellation()
    sizes = [_source.size_of(f) for f in files]
    with Progress(progress, sum(sizes)) as bar:

        def one(index):
            advance = bar.callback()
            with _source.opened(files[index], compression) as source:
                # Each file's failure is settled below, in the files' order.
                result = _reader.import_file(source, on_error, advance, cancel, columns,
                                             check=check, settle=False)
            bar.finish_file(sizes[index], advance)
            return result

        pool = concurrent.futures.ThreadPoolExecutor(max_workers=workers,
                                                     thread_name_prefix="pellim")
        try:
            futures = [pool.submit(one, i) for i in range(len(files))]
            results = []
            for path, future in zip(files, futures):
                result = future.result()
                if on_error == "raise" and result["error"] is not None:
                    cancel.cancel()
                _errors.settle(path, result, on_error, stacklevel=4)
                results.append(result)
            return results
        except BaseException:
            cancel.cancel()
            raise
        finally:
            pool.shutdown(wait=True, cancel_futures=True)


def read_many(paths: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
              *, columns: Optional[Sequence[str]] = None, workers: Optional[int] = None,
              compression: Optional[str] = "infer", check: bool = True, progress: bool = False,
              on_error: str = "raise") -> "pandas.DataFrame":
    """Read many data files into one DataFrame, with a leading categorical ``file`` column.

    Parameters
    ----------
    paths : a glob pattern ("data/*.L", "data/**/*.L"), a path, or an iterable of paths
        The files in the order given, a pattern's matches sorted by name; ``**`` matches any
        number of folders, ``~`` is expanded.
    columns, compression, check, progress, on_error
        As for read(); the bar counts the bytes of all files. With on_error="keep" every file
        that fails gives what it read before its failure and one PartialReadWarning.
    workers : int, optional
        Threads importing at once; by default as many as the machine has cores, at most 8
        (and no more than there are files).

    The rows are those of read() on each file in turn; ``file`` holds each path as given.

    >>> df = pellim.read_many("examples/*.M", on_error="keep")
    >>> df.groupby("file").size()
    """
    chosen = _frame.check_columns(columns)
    _source.check_compression(compression)
    _reader.check_flag("check", check)
    _errors.check_on_error(on_error)
    files = _paths.expand(paths)
    count = check_workers(workers, files)
    results = import_files(files, count, progress, on_error, chosen, check, compression)
    return frame_of_files(files, results, chosen)


def frame_of_files(files, results, columns, categories=None):
    """The DataFrame of several files' results, the file column first."""
    import pandas as pd

    categories = list(dict.fromkeys(categories if categories is not None else files))
    position = {name: i for i, name in enumerate(categories)}
    codes = np.repeat(np.array([position[f] for f in files], dtype=np.int32),
                      [r["records"] for r in results])
    file_column = pd.Categorical.from_codes(codes, categories=categories)
    return _frame.frame(_frame.concatenate(results), columns, leading=("file", file_column))
