"""read(..., chunksize=N): a data file in parts of at most N records, in file order."""

from __future__ import annotations

import contextlib
from typing import Any, Optional

from . import _errors, _frame, _pellim, _plugin, _reader, _source
from ._progress import Progress


class PartsReader:
    """The parts of one data file, as read(..., chunksize=N) gives them: an iterator of
    DataFrames (or of dicts of arrays, from read_arrays) of at most N records each, and a
    context manager that ends the import when left.

    The plug-in imports the file on a thread of its own, at most a few parts ahead of the loop:
    while the loop lags, the import waits, so memory stays that of a few parts. Leaving the
    loop early, an exception in it or Ctrl-C ends the import at its next line, and ``close()``
    (or leaving the ``with`` block) lets go of everything it held. A failure of the file comes
    after the parts read before it, when the iterator reaches it.

    >>> with pellim.read("big.L", chunksize=100_000) as parts:
    ...     for part in parts:
    ...         print(part.line.iloc[-1])
    """

    def __init__(self, path, columns, chunksize: int, nrows: Optional[int], compression,
                 check: bool, progress: bool, on_error: str, make):
        self._columns = columns
        self._make = make
        self._on_error = on_error
        self._start = 0
        self._done = False
        self._stack = contextlib.ExitStack()
        try:
            self._source = self._stack.enter_context(_source.opened(path, compression))
            refused_at = _reader.format_refusal(self._source) if check else None
            if refused_at is not None:
                # As read() without parts: raised, or with on_error="keep" warned of, and no
                # part follows.
                _errors.settle(self._source.shown, {"error": ("not_of_format", refused_at)},
                               on_error, stacklevel=5)
                self.close()
                return
            self._size = _source.size_of(self._source.path)
            bar = self._stack.enter_context(Progress(progress, self._size))
            self._advance = bar.callback()
            options = {} if nrows is None else {"limit": nrows}
            with _reader.named_memory_error(self._source.shown):
                self._parts = _pellim.PartsReader(_plugin.plugin(), self._source.path,
                                                  _frame.column_bits(columns), chunksize,
                                                  **options)
            # Left first: the import ends before its file is let go.
            self._stack.callback(self._parts.close)
        except BaseException:
            self._done = True
            self._stack.close()
            raise

    def __iter__(self) -> "PartsReader":
        return self

    def __next__(self) -> Any:
        if self._done:
            raise StopIteration
        try:
            with _reader.named_memory_error(self._source.shown):
                part = self._parts.next()
            if part is None:
                outcome = self._parts.outcome()
        except BaseException:
            self.close()
            raise
        if part is None:
            if self._advance is not None:
                self._advance(self._size)
            self.close()
            # The warning names the caller's loop: settle, this method, then the caller.
            _errors.settle(self._source.shown, outcome, self._on_error, stacklevel=3)
            raise StopIteration
        result = self._make(part, self._columns, self._start)
        self._start += part["records"]
        if self._advance is not None:
            self._advance(part["position"])
        return result

    def close(self) -> None:
        """Ends the import, if it still runs, and removes what it held (its temporary file)."""
        self._done = True
        self._stack.close()

    def __enter__(self) -> "PartsReader":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __del__(self):
        if not getattr(self, "_done", True):
            self.close()
