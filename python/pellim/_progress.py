"""A tqdm bar over the bytes read, on a terminal only."""

import sys


class Progress:
    """Counts bytes from the imports' positions; shows them only when asked and stderr is a
    terminal."""

    def __init__(self, enabled, total):
        if not isinstance(enabled, bool):
            raise TypeError(f"progress must be True or False, not {type(enabled).__name__}")
        self._bar = None
        if enabled and sys.stderr is not None and sys.stderr.isatty():
            from tqdm import tqdm

            self._bar = tqdm(total=total, unit="B", unit_scale=True, unit_divisor=1024,
                             file=sys.stderr)

    def callback(self):
        """A function for one import, called with the position it reached; None when no bar
        shows, so the import calls nothing."""
        if self._bar is None:
            return None
        bar = self._bar
        reached = [0]

        def advance(position):
            bar.update(position - reached[0])
            reached[0] = position

        return advance

    def finish_file(self, file_size, advance):
        if advance is not None:
            advance(file_size)

    def close(self):
        if self._bar is not None:
            self._bar.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
