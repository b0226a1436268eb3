"""read and read_arrays give, value for value, the records pellim dump gives for every sample
and test data file; and the frame has the documented columns and types."""

import os
import pathlib
import warnings

import numpy as np
import pandas as pd
import pytest

import pellim
from conftest import SOURCE_DIR, dump_jsonl, repository_data_files, same_number, write_data_file


def rows_of_frame(df):
    return [
        {"line": int(r.line), "code": r.code, "name": r.name, "value": r.value,
         "value_a": r.value_a, "value_b": r.value_b,
         "kind": None if r.kind is pd.NA else int(r.kind)}
        for r in df.itertuples(index=False)
    ]


def rows_of_arrays(arrays):
    return [
        {"line": int(arrays["line"][i]), "code": str(arrays["code"][i]),
         "name": arrays["name"][i], "value": arrays["value"][i],
         "value_a": arrays["value_a"][i], "value_b": arrays["value_b"][i],
         "kind": int(arrays["kind"][i]) or None}
        for i in range(len(arrays["line"]))
    ]


def assert_same_records(rows, records):
    assert len(rows) == len(records)
    for row, record in zip(rows, records):
        assert row["line"] == record["line"]
        assert row["code"] == record["code"]
        assert row["name"] == record["name"]
        for field in ("value", "value_a", "value_b"):
            assert same_number(row[field], record, field), (field, row, record)
        assert row["kind"] == record.get("kind"), (row, record)


def read_both_ways(path, on_error, check=True):
    return (rows_of_frame(pellim.read(path, on_error=on_error, check=check)),
            rows_of_arrays(pellim.read_arrays(path, on_error=on_error, check=check)))


@pytest.mark.parametrize("path", repository_data_files())
def test_every_data_file_reads_as_pellim_dumps_it(path, monkeypatch):
    monkeypatch.chdir(SOURCE_DIR)
    records, error_line = dump_jsonl(path)
    of_format = os.path.getsize(path) == 0 or pellim.check(path)
    if not of_format:
        # Refused before the import, as a host refuses it; check=False imports it anyway.
        for reader in (pellim.read, pellim.read_arrays):
            with pytest.raises(pellim.FormatError, match="not a data file of this format") as \
                    raised:
                reader(path)
            assert raised.value.path == path and raised.value.line in (1, 2)
    if error_line is None:
        for rows in read_both_ways(path, "raise", check=of_format):
            assert_same_records(rows, records)
        return
    # pellim stops at the same line with the records before it; read raises there, and with
    # on_error="keep" gives exactly those records.
    for reader in (pellim.read, pellim.read_arrays):
        with pytest.raises(pellim.FormatError) as raised:
            reader(path, check=of_format)
        assert (raised.value.path, raised.value.line) == (path, error_line)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", pellim.PartialReadWarning)
        for rows in read_both_ways(path, "keep", check=of_format):
            assert_same_records(rows, records)


def test_generated_files_read_as_pellim_dumps_them(temp_dir):
    for seed, crlf in ((1, False), (2, True)):
        path = write_data_file(temp_dir / f"gen-{seed}.L", 3000, seed=seed, crlf=crlf)
        records, error_line = dump_jsonl(path)
        assert error_line is None and len(records) > 2000
        for rows in read_both_ways(path, "raise"):
            assert_same_records(rows, records)


def test_frame_has_the_documented_columns_and_types():
    df = pellim.read(SOURCE_DIR / "examples" / "sample.M")
    assert list(df.columns) == ["line", "code", "name", "value", "value_a", "value_b", "kind"]
    assert df.dtypes.to_dict() == {
        "line": np.dtype("int64"), "code": pd.CategoricalDtype(["M", "G", "I", "K"]),
        "name": np.dtype("object"), "value": np.dtype("float64"),
        "value_a": np.dtype("float64"), "value_b": np.dtype("float64"),
        "kind": pd.Int8Dtype()}
    assert isinstance(df.index, pd.RangeIndex)
    assert df.loc[2, "name"] == "Колба" and df.loc[4, "name"] == "Узел 1"
    assert df.kind.isna().tolist() == (df.code == "M").tolist()


def test_arrays_have_the_documented_types():
    arrays = pellim.read_arrays(SOURCE_DIR / "examples" / "sample.M")
    assert {k: v.dtype for k, v in arrays.items()} == {
        "line": np.dtype("int64"), "code": np.dtype("<U1"), "name": np.dtype("object"),
        "value": np.dtype("float64"), "value_a": np.dtype("float64"),
        "value_b": np.dtype("float64"), "kind": np.dtype("int8")}


@pytest.mark.parametrize("columns", [["name"], ["value_b", "line"], [], ["kind", "code"]])
def test_columns_chooses_and_orders_them(columns):
    path = SOURCE_DIR / "examples" / "sample.M"
    full = pellim.read(path)
    df = pellim.read(path, columns=columns)
    assert list(df.columns) == columns
    pd.testing.assert_frame_equal(df, full[columns])
    assert list(pellim.read_arrays(path, columns=columns)) == columns


@pytest.mark.parametrize("kind", [str, pathlib.Path, os.fsencode])
def test_path_may_be_str_pathlike_or_bytes(kind):
    path = str(SOURCE_DIR / "examples" / "crlf.M")
    assert pellim.read(kind(path)).name.tolist() == ["Насос", "PUMP 2", "Бак", "TANK"]


def test_a_repeated_name_is_decoded_once(temp_dir):
    path = temp_dir / "names.L"
    path.write_bytes("".join(f"M{name:<6}{i:>11}\n" for i, name in
                             enumerate(["Бак", "PUMP", "Бак", "Бак", "PUMP", "Узел"] * 500))
                     .encode("cp1251"))
    names = pellim.read_arrays(path)["name"]
    assert len(names) == 3000
    assert len({id(name) for name in names}) == 3


@pytest.mark.parametrize("path, expected", [
    ("examples/sample.M", True),
    ("examples/crlf.M", True),
    ("examples/short-line.M", True),
    ("tests/data/cli/not-of-format.txt", False),
    ("tests/data/install/host.cpp", False),
])
def test_check_answers_as_pellim_check(path, expected, monkeypatch):
    monkeypatch.chdir(SOURCE_DIR)
    assert pellim.check(path) is expected


@pytest.mark.parametrize("content, expected", [
    (b"M\nG\n", True), (b"M\r\nF  x\r\n", True), (b"M\n\nG\n", False), (b"M", False),
    (b"", False), (b"m\nG\n", False), (b"G\x00\nM\n", False), (b"G" + b"x" * 100000 + b"\nK\n", True),
])
def test_check_reads_the_first_two_lines_as_text(content, expected, temp_dir):
    path = temp_dir / "check.L"
    path.write_bytes(content)
    assert pellim.check(path) is expected


def test_info_names_the_plugin_and_the_module_loaded():
    info = pellim.info()
    assert info["name"] == "Pellim"
    assert info["identifier"] == "{23733925-FB1C-40F4-BCDA-41A11529A27C}"
    assert info["file_filter"] == "*.L;*.T;*.M;*.X"
    assert info["fixed_number"] == 1
    assert info["version"] == pellim.__version__
    assert os.path.isfile(info["module"]) and info["module"].endswith("Pellim.so")
