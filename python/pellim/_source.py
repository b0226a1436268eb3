"""What the readers take as a data file, made into a path the plug-in can open.

The plug-in opens a file by a path it narrows to code page 1251, and reads a plain file. So:
  - a path with a character outside that code page is opened here, and the plug-in is given
    the same open file as /proc/self/fd/N (Linux);
  - a compressed file (.gz, .bz2, .xz, a .zip of one member) or a binary file-like object is
    copied into a temporary file first, so memory stays bounded whatever its size.
Errors still name the caller's path.
"""

from __future__ import annotations

import bz2
import contextlib
import gzip
import lzma
import os
import tempfile
import zipfile
from typing import IO, Iterator, NamedTuple, Union

from . import _paths

PathOrBuffer = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", IO[bytes]]

COMPRESSIONS = ("infer", "gzip", "bz2", "xz", "zip", None)
_BY_SUFFIX = {".gz": "gzip", ".bz2": "bz2", ".xz": "xz", ".zip": "zip"}
_COPY_BLOCK = 1 << 20


class Source(NamedTuple):
    shown: str  # the file as the caller named it, for messages
    path: str  # the path the plug-in is given


def check_compression(compression):
    if compression not in COMPRESSIONS:
        raise ValueError("compression must be 'infer', 'gzip', 'bz2', 'xz', 'zip' or None, "
                         f"not {compression!r}")


def is_buffer(source) -> bool:
    return hasattr(source, "read") and not isinstance(source, (str, bytes, os.PathLike))


def shown_name(source) -> str:
    """How a source is named in messages and in read_many's file column."""
    if is_buffer(source):
        name = getattr(source, "name", None)
        return name if isinstance(name, str) else f"<{type(source).__name__}>"
    return os.path.expanduser(_paths.fspath(source))


def _narrowable(path: str) -> bool:
    try:
        path.encode("cp1251")
    except UnicodeEncodeError:
        return False
    return True


def _compression_of(path: str, compression):
    if compression != "infer":
        return compression
    return _BY_SUFFIX.get(os.path.splitext(path)[1].lower())


def _open_decompressed(path: str, compression: str):
    if compression == "gzip":
        return gzip.open(path, "rb")
    if compression == "bz2":
        return bz2.open(path, "rb")
    if compression == "xz":
        return lzma.open(path, "rb")
    archive = zipfile.ZipFile(path)
    try:
        members = [m for m in archive.infolist() if not m.is_dir()]
        if len(members) != 1:
            raise ValueError(f"{path}: a zip archive of one data file is read, this one holds "
                             f"{len(members)} files")
        # The member is read by its entry; its name is never made a path here.
        member = archive.open(members[0])
    except BaseException:
        archive.close()
        raise
    return _ClosingBoth(member, archive)


class _ClosingBoth:
    def __init__(self, member, archive):
        self._member, self._archive = member, archive

    def read(self, size=-1):
        return self._member.read(size)

    def close(self):
        try:
            self._member.close()
        finally:
            self._archive.close()


# What a damaged compressed file raises while it is read.
_DECOMPRESSION_ERRORS = (OSError, EOFError, zipfile.BadZipFile, lzma.LZMAError)


@contextlib.contextmanager
def _temporary_copy(read_from, shown: str) -> Iterator[str]:
    """A temporary file (made by tempfile, in tempfile.gettempdir()) holding what read_from
    gives; removed on leaving, whatever ends the block, Ctrl-C included."""
    handle, temporary = tempfile.mkstemp(prefix="pellim-", suffix=".data")
    try:
        with os.fdopen(handle, "wb") as out:
            while True:
                try:
                    block = read_from(_COPY_BLOCK)
                except _DECOMPRESSION_ERRORS as error:
                    raise _named(error, shown) from error
                if not block:
                    break
                if not isinstance(block, (bytes, bytearray, memoryview)):
                    raise TypeError("a file-like object must be opened in binary mode; its "
                                    f"read() gave {type(block).__name__}")
                out.write(block)
        yield temporary
    finally:
        os.unlink(temporary)


@contextlib.contextmanager
def _plain_path(path: str) -> Iterator[str]:
    """A path the plug-in can take to the file at path: path itself when it narrows to code
    page 1251, else the same file opened here."""
    if _narrowable(path) or not os.path.isdir("/proc/self/fd"):
        yield path
        return
    handle = os.open(path, os.O_RDONLY | getattr(os, "O_CLOEXEC", 0))
    try:
        yield f"/proc/self/fd/{handle}"
    finally:
        os.close(handle)


@contextlib.contextmanager
def opened(source, compression="infer") -> Iterator[Source]:
    """The source as a Source, for the length of the block."""
    shown = shown_name(source)
    if is_buffer(source):
        with _temporary_copy(source.read, shown) as temporary, _plain_path(temporary) as path:
            yield Source(shown, path)
        return
    kind = _compression_of(shown, compression)
    if kind is None:
        with _plain_path(shown) as path:
            yield Source(shown, path)
        return
    try:
        stream = _open_decompressed(shown, kind)
    except _DECOMPRESSION_ERRORS as error:
        raise _named(error, shown) from error
    with contextlib.closing(stream), _temporary_copy(stream.read, shown) as temporary, \
            _plain_path(temporary) as path:
        yield Source(shown, path)


def _named(error, shown):
    """The failure to read a compressed file, naming it."""
    if isinstance(error, OSError) and error.errno is not None:
        return type(error)(error.errno, error.strerror, shown)
    return OSError(f"{shown}: cannot decompress: {error}")


def size_of(path: str) -> int:
    try:
        return os.stat(path).st_size
    except OSError:
        return 0
