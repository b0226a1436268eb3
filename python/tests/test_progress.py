"""progress=True shows a bar over the bytes on a terminal, and nothing elsewhere."""

import os
import pty
import subprocess
import sys

import pytest

from conftest import write_data_file

# Read whole, and in parts.
CHILDREN = [
    "import pellim, sys; pellim.read(sys.argv[1], progress=True); print('done')",
    "import pellim, sys; list(pellim.read(sys.argv[1], progress=True, chunksize=5000)); "
    "print('done')",
]


@pytest.mark.parametrize("child", CHILDREN)
def test_no_bar_when_stderr_is_no_terminal(tmp_path, child):
    data = write_data_file(tmp_path / "p.L", 40000)
    done = subprocess.run([sys.executable, "-c", child, data], capture_output=True, text=True)
    assert (done.returncode, done.stdout, done.stderr) == (0, "done\n", "")


@pytest.mark.parametrize("child", CHILDREN)
def test_bar_over_the_bytes_on_a_terminal(tmp_path, child):
    data = write_data_file(tmp_path / "p.L", 40000)
    leader, follower = pty.openpty()
    child = subprocess.Popen([sys.executable, "-c", child, data], stdout=subprocess.PIPE,
                             stderr=follower)
    os.close(follower)
    shown = b""
    while True:
        try:
            chunk = os.read(leader, 4096)
        except OSError:  # the terminal closes with the child
            break
        if not chunk:
            break
        shown += chunk
    assert child.wait(timeout=60) == 0
    os.close(leader)
    assert child.stdout.read() == b"done\n"
    size_kib = os.path.getsize(data) / 1024
    assert b"100%" in shown and f"{size_kib:.0f}".encode() in shown.replace(b".", b""), shown
