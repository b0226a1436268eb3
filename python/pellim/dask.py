"""pellim on a Dask cluster: many data files as one dask DataFrame, one partition a file.

Every worker reads its files itself, so the files must be on storage that every worker sees
under the same paths, and the pellim package (with its Pellim.so) must be installed on each
worker::

    from distributed import Client
    import pellim.dask

    client = Client("tcp://scheduler:8786")
    df = pellim.dask.read("/shared/data/*.L")
    df.groupby("code").value.mean().compute()
"""

import dask.dataframe as dd

from . import _errors, _frame, _many, _paths, _reader


def _read_partition(path, files, columns, on_error):
    result = _reader.import_file(path, on_error)
    return _many.frame_of_files([path], [result], columns, categories=files)


def read(paths_or_glob, *, columns=None, on_error="raise"):
    """A dask DataFrame of the files, one partition a file, built with
    dask.dataframe.from_map: the columns of pellim.read_many (``file`` first, categorical
    over all the files), computed where the partitions are.

    >>> pellim.dask.read("data/*.L").compute()
    """
    chosen = _frame.check_columns(columns)
    _errors.check_on_error(on_error)
    files = _paths.expand(paths_or_glob)
    meta = _many.frame_of_files([], [], chosen, categories=files)
    return dd.from_map(_read_partition, files, files=files, columns=chosen, on_error=on_error,
                       meta=meta, enforce_metadata=False, label="pellim-read")
