#!/usr/bin/env python3
"""Start-up and the kept render targets of the plexa command, measured side by side.

  bench/startup.py build [other_build] [--reps 7]

Start-up: the whole-process CPU time (user + sys, from wait4) of `plexa run` on an empty script
and of `plexa render bench/b1_sine.lua -o null --seconds 0.002`, the median of --reps runs; with a
second build folder both run interleaved, so their ratio is measured under the same load. With
valgrind installed it also counts the instructions of each (callgrind), a figure that does not
move with the machine's load. Then the libraries the dynamic loader maps for the command (ldd).

Voices: B4 in block mode, 10 s at 16 and at 256 voices; the CPU time per voice at 256 over the
one at 16 (cost linear in voices: within 1.1).

Allocations during a render are checked by the tests (tests/cli/allocation_test.cpp).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cpu_seconds(cmd, env=None):
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(devnull, fd)
        if env is not None:
            os.environ.update(env)
        try:
            os.execv(cmd[0], cmd)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(cmd))
    return usage.ru_utime + usage.ru_stime


def instructions(cmd):
    with tempfile.NamedTemporaryFile() as out:
        r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out.name] + cmd,
                           capture_output=True, text=True)
    m = re.search(r"Collected : (\d+)", r.stderr)
    return int(m.group(1)) if m else None


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("build")
    p.add_argument("other", nargs="?", help="a second build folder, measured interleaved with the first")
    p.add_argument("--reps", type=int, default=7)
    p.add_argument("--no-voices", action="store_true", help="skip the B4 voice runs")
    a = p.parse_args()
    builds = [a.build] + ([a.other] if a.other else [])
    plexas = [os.path.join(b, "plexa") for b in builds]
    empty = tempfile.NamedTemporaryFile("w", suffix=".lua", delete=False)
    empty.close()
    commands = {
        "run empty": ["run", empty.name],
        "render B1 0.002 s": ["render", os.path.join(ROOT, "bench/b1_sine.lua"), "-o", "null", "--seconds", "0.002"],
    }
    have_valgrind = subprocess.run(["which", "valgrind"], capture_output=True).returncode == 0
    print("start-up, CPU ms (median of %d)%s" % (a.reps, ", instructions" if have_valgrind else ""))
    for name, args in commands.items():
        times = {plexa: [] for plexa in plexas}
        for _ in range(a.reps):
            for plexa in plexas:
                times[plexa].append(cpu_seconds([plexa] + args))
        medians = [statistics.median(times[plexa]) * 1000 for plexa in plexas]
        line = "  %-18s" % name + "".join("  %-10s %7.2f ms" % (b, m) for b, m in zip(builds, medians))
        if len(medians) == 2:
            line += "   ratio %.2f" % (medians[0] / medians[1])
        if have_valgrind:
            line += "".join("  %.1f M" % (instructions([plexa] + args) / 1e6) for plexa in plexas)
        print(line)
    os.unlink(empty.name)
    for build, plexa in zip(builds, plexas):
        libraries = subprocess.run(["ldd", plexa], capture_output=True, text=True).stdout.strip().splitlines()
        print("  %s: %d shared libraries at start-up (ldd)" % (build, len(libraries)))
    if a.no_voices:
        return
    print("B4 block mode, 10 s, CPU per voice (median of 3)")
    b4 = os.path.join(ROOT, "bench/b4_poly.lua")
    for build, plexa in zip(builds, plexas):
        per_voice = {}
        for voices in (16, 256):
            runs = [cpu_seconds([plexa, "render", b4, "-o", "null", "--seconds", "10", "--block"],
                                env={"VOICES": str(voices)}) for _ in range(3)]
            per_voice[voices] = statistics.median(runs) / voices
            print("  %-10s %3d voices: %.4f s per voice" % (build, voices, per_voice[voices]))
        print("  %-10s 256 / 16 per voice: %.3f (target at most 1.1)" % (build, per_voice[256] / per_voice[16]))


if __name__ == "__main__":
    main()
