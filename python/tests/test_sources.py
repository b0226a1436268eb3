"""Whatever names a data file reads as the plain file does: a path with characters outside code
page 1251, "~", a compressed file, a file-like object. The temporary copy is removed after."""

import bz2
import gzip
import io
import lzma
import os
import shutil
import signal
import tempfile
import zipfile

import pandas as pd
import pytest

import pellim
from conftest import SOURCE_DIR, dump_jsonl, write_data_file

SAMPLE = str(SOURCE_DIR / "examples" / "sample.M")
SHORT_LINE = str(SOURCE_DIR / "examples" / "short-line.M")


@pytest.fixture
def temp_folder(tmp_path, monkeypatch):
    """The folder tempfile makes its files in, empty, for this test alone."""
    folder = tmp_path / "temporary"
    folder.mkdir()
    monkeypatch.setattr(tempfile, "tempdir", str(folder))
    return folder


@pytest.fixture(scope="module")
def data(tmp_path_factory):
    return write_data_file(tmp_path_factory.mktemp("sources") / "data.L", 2000, seed=11)


@pytest.mark.parametrize("folder", ["café", "数据", "Zoë Müller", "данные"])
def test_a_path_of_any_characters_reads_as_the_plain_one(folder, data, tmp_path):
    where = tmp_path / folder
    where.mkdir()
    path = where / "data.L"
    shutil.copyfile(data, path)
    expected = pellim.read(data)
    pd.testing.assert_frame_equal(pellim.read(path), expected)
    pd.testing.assert_frame_equal(pd.concat(list(pellim.read(str(path), chunksize=300))),
                                  expected)
    # pellim dump takes the same path, and reads the same records.
    records, error_line = dump_jsonl(str(path))
    assert error_line is None
    assert [(r["line"], r["name"]) for r in records] == list(zip(expected.line, expected.name))
    many = pellim.read_many(str(where / "*.L"))
    assert many.file.tolist() == [str(path)] * len(expected)
    # Failures still name the path as given.
    with pytest.raises(FileNotFoundError) as raised:
        pellim.read(where / "missing.L")
    assert raised.value.filename == str(where / "missing.L")
    short = where / "short.M"
    shutil.copyfile(SHORT_LINE, short)
    with pytest.raises(pellim.FormatError) as raised:
        pellim.read(short)
    assert (raised.value.path, raised.value.line) == (str(short), 4)


def test_a_path_of_bytes_no_encoding_decodes_reads(data, tmp_path):
    path = os.path.join(os.fsencode(tmp_path), b"name-\xff.L")
    shutil.copyfile(data, path)
    pd.testing.assert_frame_equal(pellim.read(path), pellim.read(data))


def test_a_tilde_is_the_home_folder(data, tmp_path, monkeypatch):
    monkeypatch.setenv("HOME", str(tmp_path))
    shutil.copyfile(data, tmp_path / "home.L")
    pd.testing.assert_frame_equal(pellim.read("~/home.L"), pellim.read(data))
    assert len(pellim.read_many(["~/home.L", "~/home.L"])) == 2 * len(pellim.read(data))


def write_zip(path, source, members=1):
    with zipfile.ZipFile(path, "w") as archive:
        for i in range(members):
            archive.write(source, f"../../escape-{i}.L")  # never made a path
    return path


@pytest.mark.parametrize("suffix", [".gz", ".bz2", ".xz", ".zip", ".GZ"])
def test_a_compressed_file_reads_as_the_plain_one(suffix, data, tmp_path, temp_folder):
    path = tmp_path / f"data.L{suffix}"
    raw = open(data, "rb").read()
    kind = suffix.lower()
    if kind == ".gz":
        path.write_bytes(gzip.compress(raw))
    elif kind == ".bz2":
        path.write_bytes(bz2.compress(raw))
    elif kind == ".xz":
        path.write_bytes(lzma.compress(raw))
    else:
        write_zip(path, data)
    expected = pellim.read(data)
    pd.testing.assert_frame_equal(pellim.read(path), expected)
    pd.testing.assert_frame_equal(pd.concat(list(pellim.read(path, chunksize=700))), expected)
    assert pellim.check(path) is True
    assert list(temp_folder.iterdir()) == []
    # Without decompression the bytes are no data file of this format.
    with pytest.raises(pellim.FormatError, match="not a data file"):
        pellim.read(path, compression=None)


def test_compression_named_for_a_file_of_another_name(data, tmp_path, temp_folder):
    path = tmp_path / "data.bin"
    path.write_bytes(gzip.compress(open(data, "rb").read()))
    pd.testing.assert_frame_equal(pellim.read(path, compression="gzip"), pellim.read(data))
    assert list(temp_folder.iterdir()) == []


def zip_of(members):
    def write(path, data):
        write_zip(path, data, members)
    return write


def damaged_gzip(path, data):
    path.write_bytes(b"\x1f\x8b" + b"\0" * 40)


def gzip_cut_short(path, data):
    path.write_bytes(gzip.compress(open(data, "rb").read())[:1000])


#   what is wrong                 file       how it is written   exception
BAD_COMPRESSED = [
    ("a zip of two files",        "bad.zip", zip_of(2),          ValueError),
    ("a zip of none",             "bad.zip", zip_of(0),          ValueError),
    ("a damaged gzip file",       "bad.gz",  damaged_gzip,       OSError),
    ("a gzip file cut short",     "bad.gz",  gzip_cut_short,     OSError),
    ("a missing file",            "bad.gz",  lambda p, d: None,  FileNotFoundError),
]


@pytest.mark.parametrize("what, name, write, exception", BAD_COMPRESSED)
def test_a_bad_compressed_file_raises_naming_it(what, name, write, exception, data, tmp_path,
                                                temp_folder):
    path = tmp_path / name
    write(path, data)
    with pytest.raises(exception) as raised:
        pellim.read(path)
    assert str(path) in str(raised.value), what
    assert list(temp_folder.iterdir()) == []


def test_the_temporary_file_goes_on_failure_and_on_ctrl_c(data, tmp_path, temp_folder):
    short = tmp_path / "short.M.gz"
    short.write_bytes(gzip.compress(open(SHORT_LINE, "rb").read()))
    with pytest.raises(pellim.FormatError) as raised:
        pellim.read(short)
    assert (raised.value.path, raised.value.line) == (str(short), 4)
    assert list(temp_folder.iterdir()) == []

    packed = tmp_path / "data.L.xz"
    packed.write_bytes(lzma.compress(open(data, "rb").read()))
    with pytest.raises(KeyboardInterrupt):
        with pellim.read(packed, chunksize=10) as parts:
            for taken, _ in enumerate(parts):
                assert len(list(temp_folder.iterdir())) == 1  # the copy, while it is read
                if taken == 2:
                    os.kill(os.getpid(), signal.SIGINT)
    assert list(temp_folder.iterdir()) == []


@pytest.mark.parametrize("make", [
    lambda path: io.BytesIO(open(path, "rb").read()),
    lambda path: open(path, "rb"),
    lambda path: gzip.open(io.BytesIO(gzip.compress(open(path, "rb").read()))),
])
def test_a_binary_file_like_object_reads_as_the_file(make, data, temp_folder):
    expected = pellim.read(data)
    source = make(data)
    pd.testing.assert_frame_equal(pellim.read(source), expected)
    arrays = pellim.read_arrays(make(data), columns=["value_a"])
    assert arrays["value_a"].tobytes() == expected.value_a.to_numpy().tobytes()
    assert list(temp_folder.iterdir()) == []


def test_a_text_file_like_object_is_refused(temp_folder):
    with pytest.raises(TypeError, match="binary mode"):
        pellim.read(io.StringIO(open(SAMPLE, encoding="cp1251").read()))
    assert list(temp_folder.iterdir()) == []


def test_a_failure_of_a_file_like_object_names_it():
    buffer = io.BytesIO(open(SHORT_LINE, "rb").read())
    with pytest.raises(pellim.FormatError) as raised:
        pellim.read(buffer)
    assert (raised.value.path, raised.value.line) == ("<BytesIO>", 4)
    with open(SHORT_LINE, "rb") as file, pytest.raises(pellim.FormatError) as raised:
        pellim.read(file)
    assert raised.value.path == SHORT_LINE
