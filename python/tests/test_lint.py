"""pellim.lint and lint_many give, finding for finding, what pellim lint --format jsonl gives,
for every fixture of the lint and every sample."""

import json
import subprocess

import pandas as pd
import pytest

import pellim
from conftest import SOURCE_DIR, pellim_program, write_data_file

FIXTURES = sorted(str(p.relative_to(SOURCE_DIR))
                  for p in (SOURCE_DIR / "tests" / "cli" / "lint").glob("*.M"))
SAMPLES = sorted(str(p.relative_to(SOURCE_DIR)) for p in (SOURCE_DIR / "examples").glob("*.M"))


def command_findings(*paths, options=()):
    done = subprocess.run([pellim_program(), "lint", "--format", "jsonl", *options, *paths],
                          capture_output=True, cwd=SOURCE_DIR)
    assert done.returncode in (0, 1), done.stderr.decode()
    return [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]


def rows_of(df):
    rows = df.to_dict("records")
    for row in rows:
        row["column"] = None if row["column"] is pd.NA else int(row["column"])
        row["line"] = int(row["line"])
    return rows


@pytest.mark.parametrize("path", FIXTURES + SAMPLES)
def test_lint_agrees_with_the_command(path, monkeypatch):
    monkeypatch.chdir(SOURCE_DIR)
    df = pellim.lint(path)
    assert list(df.columns) == ["file", "line", "column", "rule", "severity", "message", "text"]
    assert rows_of(df) == command_findings(path)


def test_lint_many_agrees_with_the_command_in_the_files_order(monkeypatch):
    monkeypatch.chdir(SOURCE_DIR)
    for workers in (1, 4):
        df = pellim.lint_many(FIXTURES, workers=workers)
        assert list(df.file.cat.categories) == FIXTURES
        assert rows_of(df) == command_findings(*FIXTURES)


def test_max_per_rule_keeps_as_many_of_each_rule(monkeypatch):
    monkeypatch.chdir(SOURCE_DIR)
    path = "tests/cli/lint/not-decimal.M"
    df = pellim.lint(path, max_per_rule=2)
    assert rows_of(df) == command_findings(path, options=("--max-per-rule", "2"))
    assert df.groupby("rule").size().max() <= 2 < len(pellim.lint(path))


def test_a_clean_file_has_no_finding_and_the_frame_keeps_its_types(tmp_path):
    clean = write_data_file(tmp_path / "clean.L", 2000, seed=3)
    df = pellim.lint(clean)
    assert len(df) == len(command_findings(clean))
    empty = pellim.lint(SOURCE_DIR / "examples" / "sample.M")
    assert len(empty) == 0 and str(empty.column.dtype) == "Int64"


def test_lint_reads_what_read_reads_through_any_path_and_compression(tmp_path):
    import gzip
    import shutil

    fixture = SOURCE_DIR / "tests" / "cli" / "lint" / "trailing-text.M"
    folder = tmp_path / "Zoë Müller"
    folder.mkdir()
    shutil.copyfile(fixture, folder / "t.M")
    (tmp_path / "t.M.gz").write_bytes(gzip.compress(fixture.read_bytes()))
    expected = pellim.lint(fixture).drop(columns="file")
    for path in (folder / "t.M", tmp_path / "t.M.gz"):
        pd.testing.assert_frame_equal(pellim.lint(path).drop(columns="file"), expected)


#   call                                                      exception
FAILURES = [
    (lambda d: pellim.lint(d / "missing.M"),                   FileNotFoundError),
    (lambda d: pellim.lint(d),                                 IsADirectoryError),
    (lambda d: pellim.lint_many([SOURCE_DIR / "examples" / "sample.M", d / "missing.M"]),
     FileNotFoundError),
    (lambda d: pellim.lint(SOURCE_DIR / "examples" / "sample.M", max_per_rule=-1), ValueError),
    (lambda d: pellim.lint(5),                                 TypeError),
]


@pytest.mark.parametrize("call, exception", FAILURES)
def test_a_file_that_cannot_be_linted_raises(call, exception, tmp_path):
    with pytest.raises(exception):
        call(tmp_path)
