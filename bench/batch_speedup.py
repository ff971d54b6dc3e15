"""batch_speedup.py: how much shorter a batch of renders gets on more worker processes.

Renders 200 one-second patches (B4's poly patch with 8 voices, its detune and cutoff taken from a
parameter grid) with plexa.batch on 1 and on 8 processes, REPS times each, and prints the wall
times (worker start-up included), their medians and the speed-up 1 / 8 of every run and its median,
with the cores the workers actually got (their CPU seconds over the wall time) and the load average.
The machine's other load shows in the figures: compare the ratio, measured within one run.

  PYTHONPATH=build/python /usr/bin/python3 bench/batch_speedup.py
  REPS=5 RENDERS=200 PROCESSES=8 PYTHONPATH=build/python /usr/bin/python3 bench/batch_speedup.py
"""

import os
import statistics
import time

import plexa


def build(p):
    plexa.mixrate(48000)
    reverb = plexa.module("SyModuleRevFreeverb", roomsize=0.89, damp=0.85, wet=0.3, dry=0.8, width=0.8)
    plexa.output(reverb, "smp").setNumChannels(2)
    plexa.input(reverb, "smp").setNumChannels(2)
    bus = plexa.input(reverb, "smp")
    voices = 8
    for k in range(voices):
        saw = plexa.module("SyModuleOscSawDSFBLIT", pitch=55 * 2 ** (k * p["detune"] / 12), volume=0.5)
        ladder = plexa.module("SyModuleFltMoog1", freq=p["cutoff"], q=0.5, smp=saw)
        bus.connect(ladder, 0).setLevel(1 / voices)
    out = plexa.module("SyModuleOutFloatArray", smp=reverb)
    out.reset()
    return out


def timed(grid, processes):
    """The renders, their wall time and the CPU seconds of the worker processes."""
    t0, c0 = time.perf_counter(), os.times()
    renders = plexa.batch(build, grid, seconds=1, processes=processes)
    t1, c1 = time.perf_counter(), os.times()
    return renders, t1 - t0, (c1.children_user - c0.children_user) + (c1.children_system - c0.children_system)


def main():
    reps = int(os.environ.get("REPS", "3"))
    renders = int(os.environ.get("RENDERS", "200"))
    many = int(os.environ.get("PROCESSES", "8"))
    grid = [{"detune": 0.1 * (k % 20), "cutoff": 0.02 + 0.005 * (k // 20)} for k in range(renders)]
    print("%d renders of 1 s, B4 poly with 8 voices, on 1 and %d processes (%d cores)" % (renders, many,
                                                                                        os.cpu_count()))
    singles, multis, ratios = [], [], []
    for rep in range(reps):
        one, wall_one, cpu_one = timed(grid, 1)
        eight, wall_many, cpu_many = timed(grid, many)
        assert all((a == b).all() for a, b in zip(one, eight))
        singles.append(wall_one)
        multis.append(wall_many)
        ratios.append(wall_one / wall_many)
        # The workers' CPU seconds over the wall time: how many cores the batch actually had. On a
        # busy machine it stays below the number of processes, and the speed-up with it.
        print("run %d: 1 process %.2f s, %d processes %.2f s, speed-up %.2fx (cores used: %.1f and %.1f; "
              "load %.1f)" % (rep + 1, wall_one, many, wall_many, ratios[-1], cpu_one / wall_one,
                              cpu_many / wall_many, os.getloadavg()[0]))
    print("median: 1 process %.2f s, %d processes %.2f s, speed-up %.2fx (median of the runs' ratios)" % (
        statistics.median(singles), many, statistics.median(multis), statistics.median(ratios)))


if __name__ == "__main__":
    main()
