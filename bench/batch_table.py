"""batch_table.py: renders per second of plexa.batch on 1, 2, 4 and 8 worker processes and on
two Dask clusters of 4 workers (threads in this process, and separate worker processes).

The voice is a researcher's dataset voice: a band-limited saw through a resonant ladder into an
amplifier opened by an ADSR envelope, whose gate an event closes at 0.7 s; RENDERS one-second
renders at 48 kHz, the pitch and cutoff from a parameter grid. Every figure is the median of REPS
batches (worker start-up included for the process pools; the Dask clusters are started once,
before their batches). Efficiency is the renders per second over (workers x those of 1 process).
Only the ordinary plexa.batch(build, params, seconds=1, processes= | client=) call is used, so the
same script measures an older package:

  PYTHONPATH=build/python /usr/bin/python3 bench/batch_table.py
  REPS=5 RENDERS=400 PYTHONPATH=build/python /usr/bin/python3 bench/batch_table.py
"""

import os
import statistics
import time

import plexa


def build(p):
    plexa.mixrate(48000)
    saw = plexa.module("SyModuleOscSawDSFBLIT", pitch=p["pitch"], volume=0.5)
    ladder = plexa.module("SyModuleFltMoog1", freq=p["cutoff"], q=0.6, smp=saw)
    env = plexa.module("SyModuleEnvADSR", gate=1, attack=0.01, decay=0.2, sustain=0.6, release=0.2)
    vca = plexa.module("SyModuleVCA", smp=ladder, cv=env)
    out = plexa.module("SyModuleOutFloatArray", smp=vca)
    out.reset()
    plexa.at(0.7, lambda: plexa.input(env, "gate").setResetValue(0))
    return out


def grid(n):
    return [{"pitch": 55.0 * 2 ** ((k % 24) / 12), "cutoff": 0.01 + 0.002 * (k // 24 % 40)} for k in range(n)]


def rate(params, reps, **where):
    walls = []
    for _ in range(reps):
        t0 = time.perf_counter()
        renders = plexa.batch(build, params, seconds=1, **where)
        walls.append(time.perf_counter() - t0)
        assert len(renders) == len(params)
    return len(params) / statistics.median(walls)


def main():
    reps = int(os.environ.get("REPS", "3"))
    params = grid(int(os.environ.get("RENDERS", "400")))
    print("%d one-second renders (saw > ladder > VCA with an ADSR), %d cores, load %.1f, median of %d" % (
        len(params), os.cpu_count(), os.getloadavg()[0], reps))
    print("%-28s %12s %11s" % ("where", "renders/s", "efficiency"))
    one = None
    for n in (1, 2, 4, 8):
        r = rate(params, reps, processes=n)
        one = one or r
        print("%-28s %12.0f %11.2f" % ("%d process%s" % (n, "" if n == 1 else "es"), r, r / (n * one)))
    try:
        import distributed
    except ImportError:
        print("(no dask.distributed: the clusters are not measured)")
        return
    for processes, name in ((False, "Dask LocalCluster, threads"), (True, "Dask, 4 worker processes")):
        where = {"host": "127.0.0.1"} if processes else {}
        with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=processes, dashboard_address=None,
                                      silence_logs=40, **where) as cluster, distributed.Client(cluster) as client:
            plexa.batch(build, params[:8], seconds=1, client=client)  # the workers' first import
            r = rate(params, reps, client=client)
        print("%-28s %12.0f %11.2f" % (name, r, r / (4 * one)))


if __name__ == "__main__":
    main()
