"""Ctrl-C during an import ends it with KeyboardInterrupt, promptly: the import checks for the
signal every few thousand lines, and read_many stops all its threads."""

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from conftest import write_large_data_file

# The child reads the file, says when it starts, and reports how the read ended and where.
CHILD = textwrap.dedent("""
    import sys, time, traceback
    import pellim
    path, how = sys.argv[1], sys.argv[2]
    print("reading", flush=True)
    start = time.monotonic()
    try:
        if how == "read":
            pellim.read(path)
        elif how == "lint":
            pellim.lint(path)
        else:
            pellim.read_many([path] * 4, workers=4)
    except KeyboardInterrupt:
        frame = traceback.extract_tb(sys.exc_info()[2])[-1]
        print("interrupted in", frame.name, "after", time.monotonic() - start, flush=True)
        raise
    print("finished after", time.monotonic() - start, flush=True)
""")


@pytest.fixture(scope="module")
def large_file(tmp_path_factory):
    return write_large_data_file(tmp_path_factory.mktemp("large") / "large.L", 128)


@pytest.mark.parametrize("how, innermost", [("read", "import_file"), ("read_many", None),
                                           ("lint", "_lint_one")])
def test_ctrl_c_ends_the_import_with_keyboard_interrupt(how, innermost, large_file):
    child = subprocess.Popen([sys.executable, "-c", CHILD, large_file, how],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert child.stdout.readline() == "reading\n"
    time.sleep(0.5)  # well into the import of 128 MB
    child.send_signal(signal.SIGINT)
    out, err = child.communicate(timeout=60)
    assert "KeyboardInterrupt" in err
    # Python ends by the signal itself after an uncaught KeyboardInterrupt.
    assert child.returncode == -signal.SIGINT, (out, err)
    words = out.split()
    assert words[:2] == ["interrupted", "in"], out
    if innermost:
        assert words[2] == innermost  # raised by the import, not after it
    # Stopped within a second, not at the end of the file(s). A lint stops its import at the
    # next line, and its rules then finish the lines already read.
    if how != "lint":
        assert float(words[-1]) < 0.5 + 1.0, out


def test_an_import_ends_promptly_when_interrupted_in_process(large_file):
    # The signal comes while the import runs on this very thread; afterwards the process goes
    # on as before and can read again.
    import threading

    import pellim

    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    start = time.monotonic()
    with pytest.raises(KeyboardInterrupt):
        pellim.read(large_file)
    assert time.monotonic() - start < 1.5
    timer.join()
    assert len(pellim.read(large_file, columns=["line"])) > 1000000
