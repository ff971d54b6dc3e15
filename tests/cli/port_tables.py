#!/usr/bin/env python3
"""Value -> Hz tables of the filters' freq inputs, worked out from the filters' equations apart from
plexa. A cutoff is what a musician measures: the -3 dB point against the pass band (the gain at
0 Hz), with the resonance at its lowest (q 0), of the response averaged over the jitter.

The filters draw fresh coefficients at every sample, and their state before a sample does not
depend on that sample's draw: the mean impulse response is exactly the impulse response of the
filter whose step is the mean step over the jitter's 32768 values (u = d / 32768 - 1). That mean
step is computed here from the filters' equations:

Biquad (SyModuleFltBiquadRBJ), direct form: the mean of its five coefficients, the RBJ low-pass in
its bandwidth form at F = f x rate / 4, f = freq (1 + 0.15 u) clamped to 0.0005 .. 1, bandwidth 4.3
octaves at q 0. Its -3 dB point in cycles per sample depends on f only, so it scales with the rate.

Ladder (SyModuleFltMoog1): four stages y = p x + p x[n-1] - k y[n-1] within one step, p = f (1.8 -
0.8 f), k = 2p - 1, f = freq (1 + 0.2 u); at q 0 no feedback and a gain of 1; small signals (its
soft clip left out). Scales with the rate.

303 (SyModuleFlt303): two poles a1 = 2 rho cos 2s, a2 = -rho^2 and g0 = 0.2 (1 - a1 - a2), s = pi x
exp(5.613 - 0.8 envmod + 2.1553 cut - 0.7696) / rate, rho = exp(-s / e^-1.2), cut = 1.6 f - 0.2,
f = freq (1 + 0.2 u) at least 0.0005; envmod 1, its reset value. Its Hz hardly depend on the rate
(here at 48000 Hz).

`port_tables.py` prints the tables; `port_tables.py --check FILE...` checks that the filters'
sources hold the rows and points written here (run by the tests).
"""
import cmath
import math
import re
import sys

RATE = 48000
DRAWS = [d / 32768 - 1 for d in range(32768)]


def minus3db(response):
    """The first frequency from 1 Hz up where |response| falls to |response(0)| / sqrt 2."""
    edge = abs(response(0.0)) / math.sqrt(2)
    lo = 1.0
    for k in range(1, 1601):
        f = (RATE / 2) ** (k / 1600)
        if abs(response(f)) < edge:
            hi = f
            break
        lo = f
    else:
        return None
    for _ in range(80):
        mid = math.sqrt(lo * hi)
        lo, hi = (mid, hi) if abs(response(mid)) >= edge else (lo, mid)
    return lo


def biquad(v):
    c = [0.0] * 5
    for u in DRAWS:
        f = min(max(v * (1 + 0.15 * u), 0.0005), 1.0)
        w0 = 2 * math.pi * f / 4
        sn, cs = math.sin(w0), math.cos(w0)
        al = sn * math.sinh(math.log(2) / 2 * 4.3 * w0 / sn)
        a0 = 1 + al
        for i, x in enumerate(((1 - cs) / 2, 1 - cs, (1 - cs) / 2, -2 * cs, 1 - al)):
            c[i] += x / a0
    c = [x / len(DRAWS) for x in c]

    def h(f):
        z = cmath.exp(-2j * math.pi * f / RATE)
        return (c[0] + c[1] * z + c[2] * z * z) / (1 + c[3] * z + c[4] * z * z)

    return minus3db(h)


def ladder(v):
    # The step as a matrix on (oldx, y1, y2, y3, y4, input) -> (oldx, y1, y2, y3, y4), y4 the
    # output; averaged over every fourth draw (the mean of the grid of all of them to 1e-4).
    n = 6
    mean = [[0.0] * n for _ in range(5)]
    draws = DRAWS[::4]
    for u in draws:
        f = min(max(v * (1 + 0.2 * u), 0.0005), 1.0)
        p = f * (1.8 - 0.8 * f)
        k = 2 * p - 1
        for j in range(n):
            s = [1.0 if i == j else 0.0 for i in range(n)]
            oldx, y1, y2, y3, y4, x = s
            n1 = p * oldx + p * x - k * y1
            n2 = p * y1 + p * n1 - k * y2
            n3 = p * y2 + p * n2 - k * y3
            n4 = p * y3 + p * n3 - k * y4
            for i, out in enumerate((x, n1, n2, n3, n4)):
                mean[i][j] += out / len(draws)

    def h(f):
        # state' = A state + B x, y = row 4 of state': with state = X x z^-1 ... solve (I z - A) X = B z.
        z = cmath.exp(2j * math.pi * f / RATE)
        m = [[(z if i == j else 0) - mean[i][j] for j in range(5)] + [mean[i][5] * z] for i in range(5)]
        for col in range(5):
            piv = max(range(col, 5), key=lambda r: abs(m[r][col]))
            m[col], m[piv] = m[piv], m[col]
            for r in range(5):
                if r != col:
                    q = m[r][col] / m[col][col]
                    m[r] = [a - q * b for a, b in zip(m[r], m[col])]
        return m[4][5] / m[4][4]

    return minus3db(h)


def tb303(v, rate=RATE):
    a1 = a2 = 0.0
    for u in DRAWS:
        f = max(v * (1 + 0.2 * u), 0.0005)
        cut = 1.6 * f - 0.2
        s = math.pi / rate * math.exp(5.613 - 0.8 + 2.1553 * cut - 0.7696)
        rho = math.exp(-s / math.exp(-1.2))
        a1 += 2 * rho * math.cos(2 * s) / len(DRAWS)
        a2 += -rho * rho / len(DRAWS)

    def h(f):
        z = cmath.exp(-2j * math.pi * f / RATE)
        return 1 / (1 - a1 * z - a2 * z * z)

    return minus3db(h)


BIQUAD_VALUES = [0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0]
LADDER_VALUES = [0.0005, 0.005, 0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9]
TB303_VALUES = [0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0]


def points():
    """Each filter's freq formula: (value, -3 dB in Hz at 48 kHz) to a tenth of a Hz, by ascending
    value; the ladder's 1 is open, which its formula holds at half the rate."""
    bq = [(0.0, round(biquad(0.0005), 1))] + [(v, round(biquad(v), 1)) for v in BIQUAD_VALUES]
    ld = [(0.0, 0.0)] + [(v, round(ladder(v), 1)) for v in LADDER_VALUES] + [(1.0, RATE / 2)]
    tb = [(v, round(tb303(v), 1)) for v in TB303_VALUES]
    return {"SyModuleFltBiquadRBJ": bq, "SyModuleFltMoog1": ld, "SyModuleFlt303": tb}


ROW_VALUES = {
    "SyModuleFltBiquadRBJ": [0.001, 0.01, 0.05, 0.1, 0.2, 0.3, 0.5, 1.0],
    "SyModuleFltMoog1": [0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7],
    "SyModuleFlt303": [0.0, 0.1, 0.2, 0.3, 0.5, 0.7, 1.0],
}


def rows(table, values):
    """The rows of the class page, as it prints them: the value and its -3 dB point."""
    by_value = dict(table)
    return [f"{v:<6g}{by_value[v]:8.0f} Hz" for v in values]


def check(paths):
    problems = []
    tables = points()
    for path in paths:
        text = open(path, encoding="utf-8").read()
        name = re.search(r"(SyModule\w+)\.cpp$", path).group(1)
        for row in rows(tables[name], ROW_VALUES[name]):
            if f'"{row}"' not in text:
                problems.append(f"{path}: no row \"{row}\"")
        table = re.search(r"kFreqPoints\[\] = \{([^}]*)\}", text)
        if table is None:
            problems.append(f"{path}: no kFreqPoints table")
            continue
        numbers = [float(x) for x in table.group(1).replace("\n", " ").split(",") if x.strip()]
        got = list(zip(numbers[0::2], numbers[1::2]))
        if got != tables[name]:
            problems.append(f"{path}: kFreqPoints is {got}, expected {tables[name]}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2:]))
    for name, table in points().items():
        print(name)
        print("  kFreqPoints: " + ", ".join(f"{v:g}, {y:.1f}" for v, y in table))
        for row in rows(table, ROW_VALUES[name]):
            print(f'  "{row}"')
