"""Repeated reads, failing ones and interrupted ones included, leave the process's memory
where it was: every import gives back its columns, its names and its plug-in resources."""

import gc
import os
import signal

import pytest

import pellim
from pellim import _plugin, _reader, _source
from conftest import SOURCE_DIR, write_data_file, write_large_data_file


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_repeated_reads_do_not_grow_memory(tmp_path):
    data = write_data_file(tmp_path / "one.L", 20000, seed=5)  # about 0.5 MB, 17,000 records
    failures = [str(SOURCE_DIR / "examples" / "short-line.M"),
                str(SOURCE_DIR / "tests" / "data" / "cli" / "bad-name.M"),
                str(tmp_path / "missing.M"), str(tmp_path / "中.M")]

    def round_of_reads():
        assert len(pellim.read(data)) > 15000
        assert len(pellim.read_arrays(data)["line"]) > 15000
        for path in failures:
            with pytest.raises((pellim.FormatError, OSError, UnicodeEncodeError)):
                pellim.read(path)
        assert len(pellim.read_many([data, data], workers=2)) > 30000

    for _ in range(20):  # the allocator's pools and the caches settle
        round_of_reads()
    gc.collect()
    before = resident_bytes()
    for _ in range(200):  # 1,600 imports
        round_of_reads()
    gc.collect()
    growth = resident_bytes() - before
    # One round's columns and names alone are over 2 MB: a leak of any of them shows.
    assert growth < 8 * 2**20, f"grew by {growth / 2**20:.1f} MiB"


def interrupt_at_the_first_check(position):
    """A progress callback that sends Ctrl-C from inside the import, at its first check: the
    interruption then always comes while the file is being read, never after."""
    os.kill(os.getpid(), signal.SIGINT)


def test_interrupted_reads_do_not_grow_memory(tmp_path):
    data = write_large_data_file(tmp_path / "large.L", 32)
    plugin = _plugin.plugin()
    source = _source.Source(data, data)

    def interrupted_read():
        with pytest.raises(KeyboardInterrupt):
            _reader.import_file(source, "raise", progress=interrupt_at_the_first_check)

    def interrupted_parts():
        with pytest.raises(KeyboardInterrupt):
            for taken, _ in enumerate(pellim.read(data, chunksize=50000)):
                if taken == 1:
                    os.kill(os.getpid(), signal.SIGINT)

    assert plugin is _plugin.plugin()
    for _ in range(10):  # the allocator keeps what the first ones freed, for the next
        interrupted_read()
        interrupted_parts()
    gc.collect()
    before = resident_bytes()
    for _ in range(30):
        interrupted_read()
        interrupted_parts()
    gc.collect()
    # Each abandoned import held tens of MB of columns.
    assert resident_bytes() - before < 16 * 2**20
