#!/usr/bin/env python3
"""Value -> Hz tables of the filters' cutoff inputs at a mix rate of 48000 Hz, computed from the
modules' formulas independently of plexa. The modules' port tables (their rows, shown by
`plexa describe`, and the ladder's value -> Hz points, which its freq formula goes through) and
the tests in tests/cli/reference_test.cpp hold these numbers.

Ladder (SyModuleFltMoog1): each of the four stages is y = p*x + p*x[n-1] - k*y[n-1] with
k = 2p - 1 and p = f*(1.8 - 0.8f), so H(z) = p(1 + 1/z) / (1 + k/z); the cutoff is the -3 dB point
of the four stages together at q = 0 (no resonance, gain compensation 1), for small signals.
The jitter lowers f by up to 20 %, so the cutoff lies between the value at 0.8 f and at f.

303 (SyModuleFlt303): the resonance sits at the pole angle 2s rad/sample, s = envBase at rest and
envBase + envPeak right after a trigger; that is exp(5.613 - 0.8 envmod + 2.1553 cut
- 0.7696 (1 - reso)) Hz at rest and exp(6.109 + 1.5876 envmod + 2.1553 cut - 1.2 (1 - reso)) Hz
at the peak, cut = 1.6 f - 0.2, reso = 1.1 q; here with the reset values envmod 1, q 0.

Biquad (SyModuleFltBiquadRBJ): F = f * mix rate / 4, f at least 0.0005; jitter up to -15 %.

`port_tables.py --check FILE...` checks that the files (the filters' sources) hold the rows written
here, formatted as describe shows them, and the ladder's points as worked out here; it is run by
the tests.
"""
import cmath
import math
import re
import sys

RATE = 48000


def ladder_cutoff(f, rate=RATE):
    p = f * (1.8 - 0.8 * f)
    k = 2 * p - 1

    def gain(w):
        z1 = cmath.exp(-1j * w)
        return abs(p * (1 + z1) / (1 + k * z1)) ** 4

    lo, hi = 1e-9, math.pi
    for _ in range(200):
        mid = (lo + hi) / 2
        if gain(mid) > 1 / math.sqrt(2):
            lo = mid
        else:
            hi = mid
    return lo * rate / (2 * math.pi)


def tb303(f, envmod=1.0, q=0.0):
    cut = 1.6 * f - 0.2
    reso = 1.1 * q
    rest = math.exp(5.613 - 0.8 * envmod + 2.1553 * cut - 0.7696 * (1 - reso))
    peak = math.exp(6.109 + 1.5876 * envmod + 2.1553 * cut - 1.2 * (1 - reso))
    return rest, peak


def reference_rows():
    """The rows of the port reference, as it prints them."""
    rows = []
    for v in [0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7]:
        low = f"({ladder_cutoff(max(0.0005, 0.8 * v)):.0f})"
        rows.append(f"{v:<4g}{ladder_cutoff(v):8.0f} Hz{low:>8}")
    for v in [0.0, 0.1, 0.2, 0.3, 0.5, 0.7, 1.0]:
        rest, peak = tb303(max(0.0005, v))
        rows.append(f"{v:<4g}{rest:8.0f} Hz{peak:7.0f} Hz")
    for v in [0.0005, 0.01, 0.05, 0.1, 0.25, 0.5, 1.0]:
        rows.append(f"{v:<6g}{v * RATE / 4:7.0f}")
    return rows


def ladder_points():
    """The ladder's freq formula: (value, -3 dB cutoff in Hz at 48 kHz) to a tenth of a Hz; 1 is
    open, which the formula holds at half the mix rate."""
    values = [0.0005, 0.005, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9]
    return [(0.0, 0.0)] + [(v, round(ladder_cutoff(v), 1)) for v in values] + [(1.0, RATE / 2)]


def check(paths):
    text = "".join(open(path, encoding="utf-8").read() for path in paths)
    problems = [f"no row \"{row}\"" for row in reference_rows() if f'"{row}"' not in text]
    table = re.search(r"kFreqPoints\[\] = \{([^}]*)\}", text)
    if table is None:
        problems.append("no kFreqPoints table")
    else:
        numbers = [float(x) for x in table.group(1).replace("\n", " ").split(",") if x.strip()]
        points = list(zip(numbers[0::2], numbers[1::2]))
        if points != ladder_points():
            problems.append(f"kFreqPoints is {points}, expected {ladder_points()}")
    for problem in problems:
        print(f"{' '.join(paths)}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2:]))
    print("ladder freq: -3 dB cutoff at f, and at the jitter's low end 0.8 f")
    for v in [0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 1.0]:
        print(f"  {v:<5} {ladder_cutoff(v):7.0f} Hz  {ladder_cutoff(max(0.0005, 0.8 * v)):7.0f} Hz")
    print("303 freq: resonance at rest and right after a trigger (envmod 1, q 0)")
    for v in [0.0, 0.1, 0.2, 0.3, 0.5, 0.7, 1.0]:
        rest, peak = tb303(max(0.0005, v))
        print(f"  {v:<5} {rest:7.0f} Hz  {peak:7.0f} Hz")
    print("biquad freq: F = f x 12000 Hz at 48 kHz")
    for v in [0.0005, 0.01, 0.05, 0.1, 0.25, 0.5, 1.0]:
        print(f"  {v:<6} {v * RATE / 4:7.0f} Hz")
