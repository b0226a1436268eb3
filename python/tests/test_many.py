"""read_many over many files on a pool of threads gives what a loop of read gives."""

import pandas as pd
import pytest

import pellim
from conftest import write_data_file


@pytest.fixture(scope="module")
def many_files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("many")
    # Files of different lengths, some CR LF, one empty: threads finish out of order.
    files = [write_data_file(folder / f"part-{i:02d}.L", 50 + 97 * (i % 7), seed=i,
                             crlf=i % 3 == 0) for i in range(40)]
    (folder / "part-40.L").write_bytes(b"")
    return files + [str(folder / "part-40.L")]


def loop_of_read(files, columns=None):
    frames = [pellim.read(f, columns=columns) for f in files]
    df = pd.concat(frames, ignore_index=True)
    counts = [len(f) for f in frames]
    file = pd.Categorical.from_codes(
        [i for i, n in enumerate(counts) for _ in range(n)], categories=files)
    df.insert(0, "file", file)
    return df


@pytest.mark.parametrize("workers", [None, 1, 3, 8])
def test_read_many_equals_a_loop_of_read(many_files, workers):
    expected = loop_of_read(many_files)
    pd.testing.assert_frame_equal(pellim.read_many(many_files, workers=workers), expected)


def test_a_glob_reads_the_matching_files_in_order(many_files):
    folder = many_files[0].rsplit("/", 1)[0]
    df = pellim.read_many(folder + "/part-*.L")
    pd.testing.assert_frame_equal(df, loop_of_read(sorted(many_files)))
    assert list(df.file.cat.categories) == sorted(many_files)


def test_columns_of_read_many_follow_the_file_column(many_files):
    df = pellim.read_many(many_files[:5], columns=["value_b", "name"])
    assert list(df.columns) == ["file", "value_b", "name"]
    pd.testing.assert_frame_equal(df, loop_of_read(many_files[:5], ["value_b", "name"]))


def test_no_files_give_an_empty_frame_of_the_columns():
    df = pellim.read_many([])
    assert list(df.columns) == ["file", "line", "code", "name", "value", "value_a", "value_b",
                                "kind"]
    assert len(df) == 0


def test_a_file_named_twice_is_read_twice(many_files):
    df = pellim.read_many([many_files[1], many_files[1]])
    assert list(df.file.cat.categories) == [many_files[1]]
    assert len(df) == 2 * len(pellim.read(many_files[1]))


def test_a_file_not_of_the_format_is_refused_unless_check_is_off(many_files, tmp_path):
    other = tmp_path / "notes.txt"
    other.write_bytes(b"notes\nM  A          1\n")
    files = [many_files[0], str(other)]
    with pytest.raises(pellim.FormatError) as raised:
        pellim.read_many(files)
    assert (raised.value.path, raised.value.line) == (str(other), 1)
    df = pellim.read_many(files, check=False)
    assert df.groupby("file", observed=True).size().to_dict() == {
        many_files[0]: len(pellim.read(many_files[0])), str(other): 1}


def test_compressed_files_among_plain_ones(many_files, tmp_path):
    import gzip

    packed = tmp_path / "packed.L.gz"
    packed.write_bytes(gzip.compress(open(many_files[2], "rb").read()))
    df = pellim.read_many([many_files[1], str(packed)])
    expected = loop_of_read([many_files[1], many_files[2]])
    pd.testing.assert_frame_equal(df.drop(columns="file"), expected.drop(columns="file"))
