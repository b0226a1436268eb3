"""Fixtures of the package's tests: the data files of the repository, pellim's own dump of a
file to compare with, and generated data files."""

import json
import math
import os
import random
import subprocess
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]


def repository_data_files():
    """Every sample and every test data file, as paths relative to the source tree."""
    files = sorted((SOURCE_DIR / "examples").iterdir())
    files += sorted(p for p in (SOURCE_DIR / "tests" / "data").rglob("*") if p.is_file())
    return [str(p.relative_to(SOURCE_DIR)) for p in files]


def pellim_program():
    program = os.environ.get("PELLIM_TEST_PROGRAM")
    if not program:
        pytest.skip("pellim (the command-line host) is not built")
    return program


def dump_jsonl(path):
    """pellim dump --format jsonl --no-check of the file: its records, and the line of the error
    that ended it (None when it read to the end). --no-check: the records the plug-in reads
    from any file, also one that dump would refuse as not of the format."""
    done = subprocess.run([pellim_program(), "dump", "--format", "jsonl", "--no-check", path],
                          capture_output=True, cwd=SOURCE_DIR)
    records = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    error_line = None
    if done.returncode != 0:
        assert done.returncode == 3, done.stderr.decode()
        message = done.stderr.decode("utf-8").splitlines()[0]
        error_line = int(message.split(":")[2])
    return records, error_line


@pytest.fixture
def temp_dir(tmp_path):
    return tmp_path


_NAME_LETTERS = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + list("0123456789") + \
    [chr(c) for c in range(0x410, 0x430)]


def _number(rng):
    whole = rng.randrange(100000)
    text = str(whole) if rng.random() < 0.1 else f"{whole}{rng.choice('.,')}{rng.randrange(1000):03d}"
    return ("-" if rng.random() < 0.12 else "") + text


def _line(rng, records_only=False):
    pick = rng.random() * (0.85 if records_only else 1)
    name = "".join(rng.choice(_NAME_LETTERS) for _ in range(rng.randint(1, 6)))
    if pick < 0.6:
        return f"{rng.choice('GIK')}{name:<6}{_number(rng):>11}{_number(rng):>11}"
    if pick < 0.85:
        return f"M{name:<6}{_number(rng):>11}"
    if pick < 0.95:
        return rng.choice(["F  FORMAT 2", "* comment", "H  HEADER 12"])
    return ""


def write_data_file(path, lines, seed=1, crlf=False):
    """A data file of so many lines of every record kind, the same for the same seed; its first
    two lines are records, so that it passes the format check."""
    rng = random.Random(seed)
    end = "\r\n" if crlf else "\n"
    text = end.join(_line(rng, records_only=i < 2) for i in range(lines)) + end
    Path(path).write_bytes(text.encode("cp1251"))
    return str(path)


def write_large_data_file(path, megabytes):
    """A data file of about so many megabytes, a block of generated lines repeated."""
    rng = random.Random(3)
    block = ("\n".join(_line(rng, records_only=i < 2) for i in range(20000)) + "\n").encode(
        "cp1251")
    with open(path, "wb") as out:
        for _ in range(max(1, megabytes * 2**20 // len(block))):
            out.write(block)
    return str(path)


def same_number(ours, record, field):
    """A float64 of ours against a record's JSON field: NaN where the field is absent; null
    stands for a value that is no finite double."""
    if field not in record:
        return math.isnan(ours)
    if record[field] is None:
        return not math.isfinite(ours)
    return ours == record[field]
