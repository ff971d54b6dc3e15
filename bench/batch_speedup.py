"""batch_speedup.py: how much shorter a batch of renders gets on more worker processes.

Renders 200 one-second patches (B4's poly patch with 8 voices, its detune and cutoff taken from a
parameter grid) with plexa.batch on 1 and on 8 processes, REPS times each, and prints the wall
times (worker start-up included), their medians and the speed-up 1 / 8 of every run and its median.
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


def main():
    reps = int(os.environ.get("REPS", "3"))
    renders = int(os.environ.get("RENDERS", "200"))
    many = int(os.environ.get("PROCESSES", "8"))
    grid = [{"detune": 0.1 * (k % 20), "cutoff": 0.02 + 0.005 * (k // 20)} for k in range(renders)]
    print("%d renders of 1 s, B4 poly with 8 voices, on 1 and %d processes (%d cores)" % (renders, many,
                                                                                        os.cpu_count()))
    singles, multis, ratios = [], [], []
    for rep in range(reps):
        t0 = time.perf_counter()
        one = plexa.batch(build, grid, seconds=1, processes=1)
        t1 = time.perf_counter()
        eight = plexa.batch(build, grid, seconds=1, processes=many)
        t2 = time.perf_counter()
        assert all((a == b).all() for a, b in zip(one, eight))
        singles.append(t1 - t0)
        multis.append(t2 - t1)
        ratios.append((t1 - t0) / (t2 - t1))
        print("run %d: 1 process %.2f s, %d processes %.2f s, speed-up %.2fx" % (rep + 1, singles[-1], many,
                                                                                multis[-1], ratios[-1]))
    print("median: 1 process %.2f s, %d processes %.2f s, speed-up %.2fx (median of the runs' ratios)" % (
        statistics.median(singles), many, statistics.median(multis), statistics.median(ratios)))


if __name__ == "__main__":
    main()
