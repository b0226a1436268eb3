"""The package as tools and users meet it: what it exports, how its classes show, its help and
its metadata."""

import os
import pydoc
import re
import subprocess

import pytest

import pellim
from conftest import SOURCE_DIR


def test_the_exceptions_show_as_the_package_s_own():
    for name in ("FormatError", "ModuleError", "PartialReadWarning", "PartsReader"):
        exported = getattr(pellim, name)
        assert name in pellim.__all__
        assert f"{exported.__module__}.{exported.__qualname__}" == f"pellim.{name}"
    assert issubclass(pellim.ModuleError, OSError)
    assert repr(pellim.FormatError("a.M", 3, "why")) == "FormatError('a.M: line 3: why')"


def test_help_lists_only_the_package_s_modules():
    text = pydoc.render_doc(pellim, renderer=pydoc.plaintext)
    contents = text.split("PACKAGE CONTENTS", 1)[1].split("\n\n", 1)[0].split()
    assert "Pellim" not in contents and "dask" in contents
    assert all(re.fullmatch(r"_?[a-z_]+", name) for name in contents), contents


def test_the_package_carries_its_type_hints():
    folder = os.path.dirname(pellim.__file__)
    assert os.path.isfile(os.path.join(folder, "py.typed"))
    for function in (pellim.read, pellim.read_arrays, pellim.read_many, pellim.check):
        assert "return" in function.__annotations__, function


def test_read_many_has_at_most_eight_workers_by_default(monkeypatch):
    import concurrent.futures

    pools = []

    class RecordingPool(concurrent.futures.ThreadPoolExecutor):
        def __init__(self, max_workers=None, **options):
            pools.append(max_workers)
            super().__init__(max_workers=max_workers, **options)

    sample = str(SOURCE_DIR / "examples" / "sample.M")
    monkeypatch.setattr(concurrent.futures, "ThreadPoolExecutor", RecordingPool)
    monkeypatch.setattr(os, "cpu_count", lambda: 64)
    assert len(pellim.read_many([sample] * 20)) == 20 * 7
    assert len(pellim.read_many([sample] * 3)) == 3 * 7
    monkeypatch.setattr(os, "cpu_count", lambda: 2)
    assert len(pellim.read_many([sample] * 20)) == 20 * 7
    assert pools == [8, 3, 2]


def test_read_many_takes_a_recursive_glob(tmp_path):
    sample = (SOURCE_DIR / "examples" / "sample.M").read_bytes()
    for folder in ("", "a", "a/b"):
        (tmp_path / folder).mkdir(parents=True, exist_ok=True)
        (tmp_path / folder / "x.M").write_bytes(sample)
    df = pellim.read_many(str(tmp_path / "**" / "*.M"))
    assert list(df.file.cat.categories) == sorted(
        str(tmp_path / f) for f in ("x.M", "a/x.M", "a/b/x.M"))
    assert len(df) == 3 * 7


def test_the_metadata_names_the_version_licence_and_dependencies():
    tomllib = pytest.importorskip("tomllib")
    with open(SOURCE_DIR / "python" / "pyproject.toml", "rb") as file:
        project = tomllib.load(file)["project"]
    assert project["dynamic"] == ["version"]  # the project's version, written once
    assert project["license"] == {"text": "MIT"}
    assert project["dependencies"] == ["numpy"]
    assert set(project["optional-dependencies"]) == {"pandas", "dask", "tqdm"}
    readme = SOURCE_DIR / "python" / project["readme"]
    assert "chunksize" in readme.read_text()


def test_the_generator_of_data_files_is_built():
    program = os.environ.get("PELLIM_TEST_PROGRAM")
    if not program:
        pytest.skip("the command-line host is not built")
    generator = os.path.join(os.path.dirname(program), "pellim_generate")
    assert os.access(generator, os.X_OK)
    out = os.path.join(os.environ.get("PELLIM_TEST_TEMP", "/tmp"), "generated.L")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    subprocess.run([generator, "1", out], check=True, capture_output=True)
    try:
        assert pellim.check(out) and len(pellim.read(out)) > 10000
    finally:
        os.unlink(out)
