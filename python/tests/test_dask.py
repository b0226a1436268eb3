"""pellim.dask.read on a local cluster of two worker processes, bound to the loopback only,
gives what read_many gives."""

import os

import pandas as pd
import pytest

import pellim
from conftest import SOURCE_DIR, write_data_file

dask = pytest.importorskip("dask")
distributed = pytest.importorskip("distributed")
import pellim.dask  # noqa: E402


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("dask")
    return [write_data_file(folder / f"f{i:02d}.L", 200 + 13 * i, seed=100 + i)
            for i in range(50)]


def test_meta_and_partitions_without_a_cluster(files):
    ddf = pellim.dask.read(files)
    assert ddf.npartitions == len(files)
    expected = pellim.read_many(files)
    assert ddf.dtypes.to_dict() == expected.dtypes.to_dict()
    # The file column knows every file in advance, in the order given.
    assert list(ddf.dtypes["file"].categories) == files


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  worker_dashboard_address=None) as cluster, \
            distributed.Client(cluster) as client:
        assert all(w.startswith("tcp://127.0.0.1:") for w in client.scheduler_info()["workers"])
        yield client


def test_dask_on_a_local_cluster_equals_read_many(files, client):
    ddf = pellim.dask.read(str(files[0]).rsplit("/", 1)[0] + "/f*.L")
    assert ddf.npartitions == 50
    result = ddf.compute()
    # The partitions came from both worker processes.
    who = client.run(lambda: __import__("os").getpid())
    assert len(set(who.values())) == 2
    expected = pellim.read_many(files)
    pd.testing.assert_frame_equal(result.reset_index(drop=True), expected)


def test_a_relative_glob_means_the_same_files_on_the_workers(files, client, monkeypatch):
    folder = os.path.dirname(files[0])
    monkeypatch.chdir(folder)
    ddf = pellim.dask.read("f0*.L")
    # The workers run in folders of their own: the client made every path absolute.
    assert list(ddf.dtypes["file"].categories) == files[:10]
    result = ddf.compute()
    pd.testing.assert_frame_equal(result.reset_index(drop=True), pellim.read_many(files[:10]))


def test_a_failing_file_on_a_worker_raises_on_the_client(files, client, tmp_path):
    bad = tmp_path / "short.L"
    sample = (SOURCE_DIR / "examples" / "sample.M").read_bytes()
    bad.write_bytes(sample + b"G  B\n")
    with pytest.raises(pellim.FormatError) as raised:
        pellim.dask.read(files[:2] + [str(bad)]).compute()
    assert (raised.value.path, raised.value.line) == (str(bad), sample.count(b"\n") + 1)


def test_keep_is_refused_as_it_would_lose_the_failure(files):
    with pytest.raises(ValueError, match="on_error=.raise. only"):
        pellim.dask.read(files, on_error="keep")


def test_a_failing_partition_raises_its_error(files, tmp_path):
    bad = tmp_path / "short.L"
    bad.write_bytes(b"M  A          1\nG  B\n")
    with pytest.raises(pellim.FormatError) as raised:
        pellim.dask.read(files[:2] + [str(bad)]).compute(scheduler="threads")
    assert raised.value.line == 2
