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
        stacked = plexa.batch(batch_patch.build, batch_patch.grid()[:10], seconds=1, client=client, stack=True)
    assert all(same_bits(a, b) for a, b in zip(one_process, got))
    assert stacked.shape == (10, 2, 48000) and same_bits(stacked[3], one_process[3].T)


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


def test_a_failing_render_raises_its_own_error_naming_its_parameter_set():
    with pytest.raises(ValueError, match=r"parameter set 1 \(\{'bad': True\}\) failed: ValueError: no patch") as e:
        plexa.batch(batch_patch.failing, [{"bad": False}, {"bad": True}], frames=100, processes=2)
    assert (e.value.index, e.value.params) == (1, {"bad": True})
    assert "batch_patch.py" in "".join(getattr(e.value, "__notes__", []))  # the worker's traceback
    with pytest.raises(plexa.ArgumentError, match="parameter set 0 must be a dict, got 3"):
        plexa.batch(batch_patch.build, [3])
    with pytest.raises(plexa.ArgumentError, match='on_error is "raise", "skip" or "return"'):
        plexa.batch(batch_patch.build, [{}], on_error="ignore")
    with pytest.raises(plexa.BadValueError, match="retries must be a whole number"):
        plexa.imap(batch_patch.build, [{}], retries=-1)  # checked at the call, not at the first result
    assert plexa.batch(batch_patch.build, [], seconds=1) == []


def forty():
    return [{"pitch": 55 + k, "cutoff": 0.05, "q": 0.3, "bad": k == 17} for k in range(40)]


@pytest.mark.parametrize("on_error", ["skip", "return"])
def test_a_batch_of_40_with_one_bad_job_keeps_the_39_good_renders(on_error):
    got = plexa.batch(batch_patch.bad_port, forty(), frames=256, processes=4, on_error=on_error, with_params=True)
    good = [(p, r) for p, r in got if not isinstance(r, Exception)]
    assert len(good) == 39 and all(r.shape == (256, 2) for _, r in good)
    assert [p["pitch"] for p, _ in good] == [55 + k for k in range(40) if k != 17]
    errors = [(p, r) for p, r in got if isinstance(r, Exception)]
    if on_error == "skip":
        assert errors == []
    else:
        assert [p["pitch"] for p, _ in got] == [55 + k for k in range(40)]
        (p, error), = errors
        # The plexa error kind of the job itself, with the job's index and parameters.
        assert isinstance(error, plexa.BadValueError) and (error.index, error.params) == (17, p)
        assert "parameter set 17" in str(error) and "has no input 'nope'" in str(error)
    # The good renders are those of a batch without the bad job.
    again = plexa.batch(batch_patch.bad_port, [p for p, _ in good], frames=256, processes=2)
    assert all(same_bits(a, b) for a, b in zip(again, [r for _, r in good]))


def test_on_error_raise_stops_at_the_first_failure(tmp_path):
    params = [{"pitch": 55, "cutoff": 0.05, "q": 0.3, "bad": k == 0, "mark": str(tmp_path / str(k))}
              for k in range(40)]
    with pytest.raises(plexa.BadValueError, match="parameter set 0"):
        plexa.batch(batch_patch.bad_port, params, frames=48000, processes=1, chunksize=1)
    # The jobs already handed to the worker ran; the rest never started.
    assert len(list(tmp_path.iterdir())) < 10


def test_progress_streaming_and_chunks_give_the_same_renders():
    params = forty()[:17]
    whole = plexa.batch(batch_patch.bad_port, params, frames=300, processes=3, chunksize=1)
    seen = []
    chunked = plexa.batch(batch_patch.bad_port, params, frames=300, processes=3, chunksize=5,
                          progress=lambda done, total: seen.append((done, total)))
    assert seen == [(k, 17) for k in range(1, 18)]
    assert all(same_bits(a, b) for a, b in zip(whole, chunked))
    streamed = plexa.imap(batch_patch.bad_port, params, frames=300, processes=2, with_params=True)
    assert all(p == q and same_bits(r, w) for (p, r), q, w in zip(streamed, params, whole))
    come = list(plexa.as_completed(batch_patch.bad_port, params, frames=300, processes=3))
    assert sorted(k for k, _, _ in come) == list(range(17))
    assert all(p == params[k] and same_bits(r, whole[k]) for k, p, r in come)


def test_a_tqdm_bar_when_asked_for(capsys):
    pytest.importorskip("tqdm")
    plexa.batch(batch_patch.bad_port, forty()[:3], frames=10, processes=1, progress=True)
    err = capsys.readouterr().err
    assert "plexa.batch" in err and "3/3" in err


@pytest.mark.parametrize("count,workers,frames,expected", [
    (2000, 4, 48000, 43),       # 2**21 frames a chunk: 43 one-second renders at 48 kHz
    (40, 8, 48000, 2),          # but 4 chunks a worker: 40 / 32, rounded up
    (10, 4, 10 ** 7, 1),        # a long render travels alone
    (1, 1, 0, 1)])
def test_the_chunk_size_follows_the_render_length(count, workers, frames, expected):
    from plexa import _batch

    assert _batch._auto_chunksize(count, workers, frames) == expected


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


def test_retries_send_the_lost_renders_to_new_workers(tmp_path):
    params = [{"mark": str(tmp_path / ("m%d" % k)) if k == 5 else str(tmp_path / "never")} for k in range(8)]
    (tmp_path / "never").touch()
    with pytest.raises(plexa.WorkerError) as e:
        plexa.batch(batch_patch.dies_once, params, frames=100, processes=2, chunksize=1)
    assert 5 in e.value.lost
    (tmp_path / "m5").unlink()
    got = plexa.batch(batch_patch.dies_once, params, frames=100, processes=2, chunksize=1, retries=1)
    assert len(got) == 8 and all(same_bits(g, got[0]) for g in got)


GUARDLESS = """import batch_patch, plexa
renders = plexa.batch(batch_patch.build, batch_patch.grid()[:4], frames=100, processes=2)
print(len(renders))
"""
GUARDED = "if __name__ == '__main__':\n" + "".join("    " + line + "\n" for line in GUARDLESS.splitlines())


@pytest.mark.parametrize("how", ["no guard", "stdin", "guarded"])
def test_a_script_workers_cannot_import_is_refused(tmp_path, how):
    import os
    import subprocess
    import sys

    script = tmp_path / "make_dataset.py"
    script.write_text(GUARDED if how == "guarded" else GUARDLESS)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([os.path.dirname(os.path.abspath(__file__)),
                                                        os.environ.get("PYTHONPATH", "")]))
    if how == "stdin":
        r = subprocess.run([sys.executable, "-"], input=GUARDED, capture_output=True, text=True, env=env,
                           cwd=str(tmp_path), timeout=120)
    else:
        r = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, env=env, timeout=120)
    if how == "guarded":
        assert r.returncode == 0 and r.stdout == "4\n", r.stderr
        return
    assert r.returncode == 1 and r.stderr.count("Traceback") == 1, r.stderr
    last = r.stderr.strip().splitlines()[-1]
    if how == "stdin":
        assert last.startswith("plexa.GuardError: plexa.batch: the main script was read from standard input")
    else:
        assert last.startswith("plexa.GuardError: plexa.batch: %s:2 starts worker processes at the top level" % script)
        assert last.endswith('put it under `if __name__ == "__main__":`')
