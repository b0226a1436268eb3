"""Every failure reaches the caller as the exception a Python user expects, naming the file
and, for data, the line; nothing is half-returned unless on_error="keep" asks for it."""

import errno
import warnings

import pytest

import pellim
from conftest import SOURCE_DIR

SHORT_LINE = str(SOURCE_DIR / "examples" / "short-line.M")
BAD_NAME = str(SOURCE_DIR / "tests" / "data" / "cli" / "bad-name.M")
SAMPLE = str(SOURCE_DIR / "examples" / "sample.M")
SHORT_LINE_REASON = ("the line is too short for its record "
                     "(M needs 7 characters, G, I and K need 18)")
SHORT_LINE_TEXT = "line 4: " + SHORT_LINE_REASON


def not_of_format(temp_dir):
    path = temp_dir / "notes.txt"
    path.write_bytes(b"M  A          1\nnotes\n")
    return str(path)


#   the file                          exception           errno / line  in the message
CASES = [
    (lambda d: SHORT_LINE,             pellim.FormatError, 4,     SHORT_LINE_TEXT),
    (lambda d: BAD_NAME,               pellim.FormatError, 3,     "line 3: the name cannot"),
    (not_of_format,                    pellim.FormatError, 2,     "line 2: not a data file"),
    (lambda d: str(d / "missing.M"),   FileNotFoundError,  errno.ENOENT, "cannot open the data file"),
    (lambda d: str(d),                 IsADirectoryError,  errno.EISDIR, "cannot open the data file"),
    (lambda d: "/proc/self/mem",       OSError,            errno.EIO, "cannot read the data file"),
]


@pytest.mark.parametrize("reader", [pellim.read, pellim.read_arrays])
@pytest.mark.parametrize("make_path, exception, number, text", CASES)
def test_failure_raises_the_expected_exception(reader, make_path, exception, number, text,
                                               temp_dir):
    path = make_path(temp_dir)
    with pytest.raises(exception) as raised:
        reader(path)
    error = raised.value
    assert type(error) is exception
    assert text in str(error)
    if exception is pellim.FormatError:
        assert isinstance(error, ValueError)
        assert (error.path, error.line) == (path, number)
        # The same shape for every format failure: the line in the message, not the reason.
        assert str(error) == f"{path}: line {number}: {error.reason}"
        assert not error.reason.startswith("line ")
    else:
        assert error.errno == number and error.filename == path


@pytest.mark.parametrize("make_path, exception, number, text", CASES)
def test_keep_returns_the_records_before_the_failure_and_warns(make_path, exception, number,
                                                               text, temp_dir):
    path = make_path(temp_dir)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        df = pellim.read(path, on_error="keep")
    assert [type(w.message) for w in caught] == [pellim.PartialReadWarning]
    assert type(caught[0].message.error) is exception
    assert caught[0].filename == __file__  # the warning points at the caller
    expected = {SHORT_LINE: [2, 3], BAD_NAME: [2]}.get(path, [])
    assert df.line.tolist() == expected


def test_format_error_pickles_with_its_attributes():
    import pickle

    with pytest.raises(pellim.FormatError) as raised:
        pellim.read(SHORT_LINE)
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (copy.path, copy.line, copy.reason, str(copy)) == (
        raised.value.path, 4, SHORT_LINE_REASON, str(raised.value))


#   call                                                              exception
BAD_ARGUMENTS = [
    (lambda: pellim.read(5),                                          TypeError),
    (lambda: pellim.read(None),                                       TypeError),
    (lambda: pellim.read(SAMPLE, columns="name"),                     TypeError),
    (lambda: pellim.read(SAMPLE, columns=[1]),                        TypeError),
    (lambda: pellim.read(SAMPLE, columns=["nope"]),                   ValueError),
    (lambda: pellim.read(SAMPLE, progress="yes"),                     TypeError),
    (lambda: pellim.read(SAMPLE, on_error=1),                         TypeError),
    (lambda: pellim.read(SAMPLE, on_error="skip"),                    ValueError),
    (lambda: pellim.read(SAMPLE + "\0x"),                             ValueError),
    (lambda: pellim.read(SAMPLE, SAMPLE),                             TypeError),
    (lambda: pellim.read_arrays(3.5),                                 TypeError),
    (lambda: pellim.check(b"\0"),                                     ValueError),
    (lambda: pellim.check([SAMPLE]),                                  TypeError),
    (lambda: pellim.read_many(5),                                     TypeError),
    (lambda: pellim.read_many([SAMPLE, 5]),                           TypeError),
    (lambda: pellim.read_many([SAMPLE], workers="2"),                 TypeError),
    (lambda: pellim.read_many([SAMPLE], workers=0),                   ValueError),
    (lambda: pellim.read_many(str(SOURCE_DIR / "examples/*.nothing")), FileNotFoundError),
]


@pytest.mark.parametrize("call, exception", BAD_ARGUMENTS)
def test_bad_argument(call, exception):
    with pytest.raises(exception):
        call()


def test_check_of_a_missing_file_raises():
    with pytest.raises(FileNotFoundError):
        pellim.check(SOURCE_DIR / "missing.M")


def test_read_many_raises_the_first_failing_file_in_order(temp_dir):
    files = [SAMPLE, SHORT_LINE, str(temp_dir / "missing.M"), SAMPLE]
    with pytest.raises(pellim.FormatError) as raised:
        pellim.read_many(files, workers=4)
    assert raised.value.path == SHORT_LINE


def test_read_many_keeps_what_each_failing_file_gave(temp_dir):
    files = [SAMPLE, SHORT_LINE, str(temp_dir / "missing.M"), BAD_NAME]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        df = pellim.read_many(files, workers=2, on_error="keep")
    assert [type(w.message.error) for w in caught] == [
        pellim.FormatError, FileNotFoundError, pellim.FormatError]
    assert df.groupby("file", sort=False).size().to_dict() == {
        SAMPLE: 7, SHORT_LINE: 2, files[2]: 0, BAD_NAME: 1}
