#!/usr/bin/env python3
# The -3 dB frequency that plot_test.cpp expects of SyModuleFltBiquadRBJ's low-pass at freq 0.25,
# q 0 and a mix rate of 48000 Hz, from the filter's formulas written out again here:
#   q' = q + 0.05 u2 clamped to [0, 1] is 0 whatever the jitter, so BW = (1 - 0) * 4 + 0.3 = 4.3;
#   f = freq (1 + 0.15 u) with u = rand15 / 32768 - 1 uniform over its 32768 values, whose mean
#   is -0.5 - 1/65536; the averaged response follows the mean cutoff F = f / 4 * 48000;
#   the RBJ low-pass in its bandwidth form; the frequency where |H|^2 falls to half.
import cmath
import math

R = 48000.0
mean_u = -0.5 - 1 / 65536
F = 0.25 * (1 + 0.15 * mean_u) * 0.25 * R
BW = 4.3
w0 = 2 * math.pi * F / R
sn, cs = math.sin(w0), math.cos(w0)
alpha = sn * math.sinh(math.log(2) / 2 * BW * w0 / sn)
b = [(1 - cs) / 2, 1 - cs, (1 - cs) / 2]
a = [1 + alpha, -2 * cs, 1 - alpha]


def gain2(f):
    z = cmath.exp(-2j * math.pi * f / R)
    return abs((b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)) ** 2


lo, hi = 1.0, F
for _ in range(200):
    mid = math.sqrt(lo * hi)
    lo, hi = (mid, hi) if gain2(mid) > 0.5 else (lo, mid)
print(f"{lo:.2f}")  # 676.91
