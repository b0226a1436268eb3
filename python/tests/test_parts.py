"""read(..., chunksize=N) gives the file in parts that make up read(path); nrows stops the
import; columns stores only the chosen columns. Leaving a loop early, an exception in it or
Ctrl-C ends the import and leaves no thread behind."""

import os
import subprocess
import sys
import textwrap
import time
import warnings

import numpy as np
import pandas as pd
import pytest

import pellim
from conftest import SOURCE_DIR, write_data_file, write_large_data_file

SAMPLE = str(SOURCE_DIR / "examples" / "sample.M")
SHORT_LINE = str(SOURCE_DIR / "examples" / "short-line.M")


def threads():
    """The process's threads, Python's or not (the import's thread is not)."""
    return len(os.listdir("/proc/self/task"))


def threads_settled(expected):
    """The threads once a joined thread has left the system's list too: a join returns as the
    thread ends, a moment before the kernel removes it."""
    deadline = time.monotonic() + 5
    while threads() != expected and time.monotonic() < deadline:
        time.sleep(0.01)
    return threads()


@pytest.fixture(scope="module")
def data(tmp_path_factory):
    return write_data_file(tmp_path_factory.mktemp("parts") / "parts.L", 3000, seed=7)


@pytest.fixture(scope="module")
def large(tmp_path_factory):
    return write_large_data_file(tmp_path_factory.mktemp("large") / "large.L", 16)


@pytest.mark.parametrize("chunksize", [1, 3, 7, 1000, 10**9])
@pytest.mark.parametrize("columns", [None, ["code", "value"], ["name"], []])
def test_parts_concatenate_to_the_whole_read(data, chunksize, columns):
    whole = pellim.read(data, columns=columns)
    with pellim.read(data, chunksize=chunksize, columns=columns) as parts:
        frames = list(parts)
    sizes = [len(f) for f in frames]
    assert all(size == chunksize for size in sizes[:-1]) and 0 < sizes[-1] <= chunksize
    pd.testing.assert_frame_equal(pd.concat(frames), whole)


def test_array_parts_concatenate_to_the_whole_read(data):
    whole = pellim.read_arrays(data)
    parts = list(pellim.read_arrays(data, chunksize=500))
    assert len(parts) == -(-len(whole["line"]) // 500)
    for column, values in whole.items():
        np.testing.assert_array_equal(np.concatenate([p[column] for p in parts]), values)


def test_a_file_not_of_the_format_is_refused_or_gives_no_part(tmp_path):
    other = tmp_path / "notes.txt"
    other.write_bytes(b"notes\nM  A          1\n")
    with pytest.raises(pellim.FormatError) as raised:
        pellim.read(other, chunksize=5)
    assert raised.value.line == 1
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert list(pellim.read(other, chunksize=5, on_error="keep")) == []
    assert [type(w.message) for w in caught] == [pellim.PartialReadWarning]
    assert caught[0].filename == __file__
    assert [len(p) for p in pellim.read(other, chunksize=5, check=False)] == [1]


def test_an_empty_file_gives_no_part(tmp_path):
    empty = tmp_path / "empty.L"
    empty.write_bytes(b"")
    assert list(pellim.read(empty, chunksize=5)) == []


@pytest.mark.parametrize("nrows", [0, 1, 5, 2000, 10**9])
@pytest.mark.parametrize("chunksize", [None, 3, 700])
def test_nrows_reads_the_first_records(data, nrows, chunksize):
    whole = pellim.read(data)
    df = pellim.read(data, nrows=nrows, chunksize=chunksize)
    if chunksize is not None:
        frames = list(df)
        df = pd.concat(frames) if frames else whole.iloc[:0]
    pd.testing.assert_frame_equal(df, whole.iloc[:nrows])


def test_nrows_stops_the_import_before_a_later_fault():
    # The short line is line 4, after two records: the import stops before it.
    for chunksize in (None, 1):
        df = pellim.read(SHORT_LINE, nrows=2, chunksize=chunksize)
        df = df if chunksize is None else pd.concat(list(df))
        assert df.line.tolist() == [2, 3]
    with pytest.raises(pellim.FormatError):
        pellim.read(SHORT_LINE, nrows=3)


def test_a_failure_comes_after_the_parts_before_it():
    got = []
    with pytest.raises(pellim.FormatError) as raised:
        for part in pellim.read(SHORT_LINE, chunksize=1):
            got.append(part.line.tolist())
    assert got == [[2], [3]] and raised.value.line == 4
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        parts = list(pellim.read(SHORT_LINE, chunksize=1, on_error="keep"))
    assert [p.line.tolist() for p in parts] == [[2], [3]]
    assert [type(w.message) for w in caught] == [pellim.PartialReadWarning]
    assert caught[0].filename == __file__


@pytest.mark.parametrize("how", ["break", "exception", "close", "drop"])
def test_leaving_early_ends_the_import(large, how):
    before = threads()
    parts = pellim.read(large, chunksize=1000)
    assert threads() == before + 1  # the import's own thread
    if how == "break":
        with parts:
            for _ in parts:
                break
    elif how == "exception":
        with pytest.raises(LookupError):
            with parts:
                for _ in parts:
                    raise LookupError
    elif how == "close":
        next(parts)
        parts.close()
        assert list(parts) == []
    else:
        next(parts)
        del parts
    assert threads_settled(before) == before


CTRL_C_CHILD = textwrap.dedent("""
    import os, signal, sys, time
    import pandas, pellim
    def threads():
        return len(os.listdir("/proc/self/task"))
    pellim.read(sys.argv[1], nrows=1)  # the plug-in loaded, and the threads of the libraries
    before = threads()
    taken = 0
    try:
        for part in pellim.read(sys.argv[1], chunksize=1000):
            taken += 1
            if taken == 3:
                os.kill(os.getpid(), signal.SIGINT)
    except KeyboardInterrupt:
        # A joined thread leaves the system's list a moment after its join.
        for _ in range(500):
            if threads() == before:
                break
            time.sleep(0.01)
        print("interrupted after", taken, "threads", threads() - before)
""")


def test_ctrl_c_while_iterating_ends_the_import(large):
    done = subprocess.run([sys.executable, "-c", CTRL_C_CHILD, large], capture_output=True,
                          text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    words = done.stdout.split()
    assert words[:2] == ["interrupted", "after"], done.stdout
    assert int(words[2]) < 10 and words[3:] == ["threads", "0"]


#   arguments                               exception
BAD_ARGUMENTS = [
    ({"chunksize": 0},                       ValueError),
    ({"chunksize": 2.5},                     TypeError),
    ({"chunksize": True},                    TypeError),
    ({"nrows": -1},                          ValueError),
    ({"nrows": "10"},                        TypeError),
    ({"check": 1},                           TypeError),
    ({"compression": "rar"},                 ValueError),
]


@pytest.mark.parametrize("arguments, exception", BAD_ARGUMENTS)
def test_bad_argument(arguments, exception):
    for reader in (pellim.read, pellim.read_arrays):
        with pytest.raises(exception):
            reader(SAMPLE, **arguments)


def test_a_memory_error_names_the_file(large, tmp_path):
    # Under a limit of address space a little above what the process holds, the columns of a
    # 128 MB file cannot be had.
    child = textwrap.dedent("""
        import resource, sys
        import pandas, pellim
        pellim.read(sys.argv[1], nrows=1)  # the plug-in loaded before the limit
        for line in open("/proc/self/status"):
            if line.startswith("VmSize:"):
                held = int(line.split()[1]) * 1024
        resource.setrlimit(resource.RLIMIT_AS, (held + (100 << 20), resource.RLIM_INFINITY))
        try:
            pellim.read(sys.argv[1])
            print("read")
        except MemoryError as error:
            print("MemoryError:", error)
    """)
    big = tmp_path / "big.L"
    with open(large, "rb") as source, open(big, "wb") as out:
        block = source.read()
        for _ in range(8):
            out.write(block)
    done = subprocess.run([sys.executable, "-c", child, str(big)], capture_output=True,
                          text=True, timeout=120)
    assert done.stdout.strip() == f"MemoryError: {big}: not enough memory to read the file", (
        done.stdout, done.stderr)
