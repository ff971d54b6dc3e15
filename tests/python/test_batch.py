"""Batch renders: the same parameter sets give the same bits on 1 and on 8 worker processes, on a
Dask cluster, and in this process after a restart of the plugin; files are named from the
parameters; a failing render names its parameter set."""

import numpy
import pytest

import batch_patch
import plexa
from conftest import same_bits


@pytest.fixture(scope="module")
def one_process():
    return plexa.batch(batch_patch.build, batch_patch.grid(), seconds=1, processes=1)


def test_200_renders_on_1_and_on_8_processes_are_identical(one_process):
    eight = plexa.batch(batch_patch.build, batch_patch.grid(), seconds=1, processes=8)
    assert len(one_process) == len(eight) == 200
    assert all(a.shape == (48000, 2) and a.dtype == numpy.float32 for a in one_process)
    assert all(same_bits(a, b) for a, b in zip(one_process, eight))
    # The parameters matter: the renders differ from each other.
    assert len({a.tobytes() for a in one_process}) == 200


def test_a_batch_render_is_the_render_of_a_fresh_plugin_in_this_process(one_process):
    for k in (0, 77, 199):
        plexa.restart()
        here = plexa.render(batch_patch.build(batch_patch.grid()[k]), seconds=1)
        assert same_bits(here, one_process[k])
    plexa.clear()


@pytest.mark.parametrize("processes", [True, False], ids=["worker-processes", "threads-in-this-process"])
def test_a_dask_cluster_of_4_workers_renders_the_same_bits(one_process, processes):
    distributed = pytest.importorskip("distributed")
    # Loopback only (a cluster of threads talks within this process), no dashboard.
    where = {"host": "127.0.0.1"} if processes else {}
    with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=processes, dashboard_address=None,
                                  silence_logs=40, **where) as cluster, \
            distributed.Client(cluster, timeout=60) as client:
        # The caller's own objects survive a batch that ran partly in its process.
        keep = plexa.module("SyModuleOscSinePure")
        got = plexa.batch(batch_patch.build, batch_patch.grid(), seconds=1, client=client)
        assert keep.getNumInputs() == 4
    assert all(same_bits(a, b) for a, b in zip(one_process, got))


def test_files_are_named_from_the_parameters(tmp_path):
    params = [{"pitch": 110, "cutoff": c, "q": 0.5} for c in (0.02, 0.04)]
    stats = plexa.batch(batch_patch.build, params, frames=1000, files=str(tmp_path / "out" / "saw_{cutoff}.wav"),
                        format="pcm16", processes=2)
    assert [s["file"] for s in stats] == [str(tmp_path / "out" / "saw_0.02.wav"), str(tmp_path / "out" / "saw_0.04.wav")]
    assert all(s["frames"] == 1000 for s in stats)
    assert sorted(p.name for p in (tmp_path / "out").iterdir()) == ["saw_0.02.wav", "saw_0.04.wav"]
    with pytest.raises(plexa.BadValueError, match="parameter sets 0 and 1 would both write"):
        plexa.batch(batch_patch.build, params, frames=10, files=str(tmp_path / "same.wav"))
    with pytest.raises(plexa.BadValueError, match="does not fit parameter set 0"):
        plexa.batch(batch_patch.build, params, frames=10, files=str(tmp_path / "{nope}.wav"))


def test_a_failing_render_names_its_parameter_set():
    with pytest.raises(plexa.Error, match=r"parameter set 1 \(\{'bad': True\}\) failed: ValueError: no patch"):
        plexa.batch(batch_patch.failing, [{"bad": False}, {"bad": True}], frames=100, processes=2)
    with pytest.raises(plexa.ArgumentError, match="parameter set 0 must be a dict, got 3"):
        plexa.batch(batch_patch.build, [3])
    assert plexa.batch(batch_patch.build, [], seconds=1) == []


def test_a_killed_worker_raises_instead_of_hanging():
    # Run in a process of its own with a bound: on a pool that waits for ever this fails, not hangs.
    import os
    import subprocess
    import sys

    script = ("import batch_patch, plexa\n"
              "try:\n"
              "    plexa.batch(batch_patch.dying, [{'die': k == 3} for k in range(8)], frames=100, processes=2)\n"
              "except plexa.WorkerError as e:\n"
              "    import concurrent.futures.process as p\n"
              "    assert isinstance(e, p.BrokenProcessPool) and 3 in e.lost\n"
              "    print('raised:', e)\n")
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(os.path.abspath(__file__)),
                                                        os.environ.get("PYTHONPATH", "")]))
    r = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=120)
    assert r.returncode == 0, r.stderr
    assert "raised: plexa.batch: a worker process died (killed, or out of memory?) before it answered" in r.stdout
