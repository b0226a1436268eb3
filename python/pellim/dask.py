"""pellim on a Dask cluster: many data files as one dask DataFrame, one partition a file.

Every worker reads its files itself, so the files must be on storage that every worker sees
under the same paths, and the pellim package (with its Pellim.so) must be installed on each
worker. Paths are made absolute on the client, so a relative path or glob means the same file
on every worker::

    from distributed import Client
    import pellim.dask

    client = Client("tcp://scheduler:8786")
    df = pellim.dask.read("/shared/data/*.L")
    df.groupby("code").value.mean().compute()
"""

from __future__ import annotations

import os
from typing import Iterable, Optional, Sequence, Union

import dask.dataframe as dd

from . import _errors, _frame, _many, _paths, _reader, _source


def _read_partition(path, files, columns, compression, check):
    with _source.opened(path, compression) as source:
        result = _reader.import_file(source, "raise", columns=columns, check=check)
    return _many.frame_of_files([path], [result], columns, categories=files)


def read(paths_or_glob: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
         *, columns: Optional[Sequence[str]] = None, compression: Optional[str] = "infer",
         check: bool = True, on_error: str = "raise") -> "dd.DataFrame":
    """A dask DataFrame of the files, one partition a file, built with
    dask.dataframe.from_map: the columns of pellim.read_many (``file`` first, categorical
    over all the files, each an absolute path), computed where the partitions are.
    ``columns``, ``compression`` and ``check`` are as for pellim.read.

    ``on_error`` takes "raise" only: a failing file raises its exception on the client when
    the result is computed. "keep" is refused, because a PartialReadWarning would be given on
    the worker, where nobody sees it, and the truncated file would pass unnoticed. A file is
    one partition: it is not split by lines.

    >>> pellim.dask.read("data/*.L").compute()
    """
    chosen = _frame.check_columns(columns)
    _source.check_compression(compression)
    _reader.check_flag("check", check)
    _errors.check_on_error(on_error)
    if on_error != "raise":
        raise ValueError('pellim.dask.read takes on_error="raise" only: with "keep" a file\'s '
                         "failure would be warned of on the worker, out of sight; read such "
                         'files with pellim.read_many(..., on_error="keep")')
    files = [os.path.abspath(path) for path in _paths.expand(paths_or_glob)]
    meta = _many.frame_of_files([], [], chosen, categories=files)
    return dd.from_map(_read_partition, files, files=files, columns=chosen,
                       compression=compression, check=check,
                       meta=meta, enforce_metadata=False, label="pellim-read")
