#!/usr/bin/env python3
"""Expected outputs of the waveshapers and the ring modulator for shaper_test.cpp, computed from
the description of the curves alone: Python floats are binary64, and every value the description
stores or rounds goes through float32 by a struct round trip.

Each curve row: class, smp, drive, damping (the bouncer's), output level, output offset; each ring
row: smp, smp2, amount, output level, output offset. Writes the two tables that shaper_test.cpp
includes; a test checks that they are what this script writes now:
    python3 shaper_reference.py > ShaperReference.inc
"""
import math
import struct
from fractions import Fraction


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def guard(y):
    return f32((y + 10.0) - 10.0)


def clamp(x, lo=-1.0, hi=1.0):
    return hi if x > hi else lo if x < lo else x


def tanh_(x, _):
    return guard(f32(math.tanh(f32(x))))


def tanh_asym(x, _):
    u = math.sin(x)
    return guard(f32((math.exp(4 * u) - math.exp((-4 * u) * 1.25)) / (math.exp(4 * u) + math.exp(-4 * u))))


def smooth_step(x, _):
    d = 0.5 * clamp(x) + 0.5
    return 2 * (3 - 2 * d) * (d * d) - 1


def sin_(x, _):
    d = 0.5 * clamp(x) + 0.5
    return 2 * math.sin((d * 3.141592653589793) * 0.5) - 1


def hard_clip(x, _):
    return clamp(x)


def hard_bounce(x, damping):
    a = clamp(f32(damping), 0.0, 1.0)
    if a == 1.0 and abs(x) > 1e6:
        # The lossless fold is 4-periodic; reduce exactly with rationals instead of looping.
        r = Fraction(x) % 4
        x = float(r if r <= 2 else r - 4)
    while x > 1 or x < -1:
        if x > 1:
            x = 1 - a * (x - 1)
        if x < -1:
            x = a * (-1 - x) - 1
    return x


CURVES = {'Tanh': tanh_, 'TanhAsym': tanh_asym, 'SmoothStep': smooth_step, 'Sin': sin_,
          'HardClip': hard_clip, 'HardBounce': hard_bounce}

PI2 = f32(math.pi / 2)
ROWS = [
    # class, smp, drive, damping, level, offset
    ('Tanh', 0.5, 1, 1, 1, 0),
    ('Tanh', 0.3, 3.7, 1, 1, 0),
    ('Tanh', -0.7, 16, 1, 1, 0),
    ('Tanh', 0.5, 1, 1, 2, 0.1),
    ('Tanh', 8e-16, 1, 1, 1, 0),  # below the guard's step
    ('Tanh', 3e-15, 1, 1, 1, 0),  # 2 steps of 2^-49
    ('TanhAsym', PI2, 1, 1, 1, 0),
    ('TanhAsym', -PI2, 1, 1, 1, 0),
    ('TanhAsym', 0.37, 2.5, 1, 1, 0),
    ('TanhAsym', -0.2, 1.5, 1, 0.9, 0.01),
    ('SmoothStep', 0.5, 1, 1, 1, 0),
    ('SmoothStep', 0.3, 2.2, 1, 1, 0),
    ('SmoothStep', -0.123, 1, 1, 0.9, 0.01),
    ('SmoothStep', -0.9, 1.3, 1, 1, 0),
    ('Sin', 0, 1, 1, 1, 0),
    ('Sin', 0.61, 1.5, 1, 1, 0),
    ('Sin', -0.3, 1, 1, 0.9, 0.01),
    ('HardClip', 0.1, 16, 1, 1, 0),
    ('HardClip', -0.05, 3, 1, 1, 0),
    ('HardClip', -0.3, 7, 1, 2, 0.1),
    ('HardBounce', 0.875, 4, 1, 1, 0),  # 3.5 -> -1.5 -> -0.5
    ('HardBounce', 0.75, 2, 0.5, 1, 0),
    ('HardBounce', 1, 4, 0.5, 1, 0),
    ('HardBounce', 0.9, 13.3, 0.3, 1, 0),
    ('HardBounce', -0.6, 16, 0.85, 1, 0),
    ('HardBounce', 0.75, 2, -2, 1, 0),  # damping below 0 acts as 0
    ('HardBounce', 0.875, 4, 3, 1, 0),  # and above 1 as 1
    # Lossless folds of large values: hard_bounce loops for the first and reduces the second
    # exactly with fractions.
    ('HardBounce', 1000.3, 1, 1, 1, 0),
    ('HardBounce', 12345678.9, 13.7, 1, 1, 0),
    ('HardBounce', -1e30, 3, 0.5, 1, 0),
    ('HardBounce', 0.9, 13.3, 0.3, 2, 0.1),
]

RING = [
    # smp, smp2, amount, level, offset
    (0.8, -1, 0.5, 1, 0),
    (0.3, 0.7, 0.25, 1, 0),
    (0.3, 0.7, 1.7, 1, 0),  # acts as 1
    (0.3, 0.7, -1, 1, 0),  # acts as 0
    (-0.45, 0.62, 0.33, 2, 0.1),
]

def lit(x):
    """A float32 value as a C++ float literal, with the digits that give it back exactly."""
    t = '%.9g' % x
    return t + ('f' if any(c in t for c in '.e') else '.0f')


print('// Written by shaper_reference.py (beside this file); do not edit.')
print('// Each curve from its description in binary64, with every stored or rounded value passed')
print('// through float32.')
print('const CurveRow kCurves[] = {')
for cls, smp, drive, damping, level, offset in ROWS:
    x = f32(smp) * f32(drive)
    y = CURVES[cls](x, damping)
    out = f32(y * f32(level) + f32(offset))
    row = [f32(smp), f32(drive), f32(damping), f32(level), f32(offset), out]
    print('    {"SyModuleWS%s", %s},' % (cls, ', '.join(lit(v) for v in row)))
print('};')
print()
print('// a = float32(amount clamped to [0, 1]), y = a (s2 s) + (1 - a) s in binary64, then')
print('// y x level + offset rounded.')
print('const RingRow kRing[] = {')
for smp, smp2, amount, level, offset in RING:
    a = f32(clamp(f32(amount), 0.0, 1.0))
    s, s2 = f32(smp), f32(smp2)
    y = a * (s2 * s) + (1 - a) * s
    out = f32(y * f32(level) + f32(offset))
    print('    {%s},' % ', '.join(lit(v) for v in [s, s2, f32(amount), f32(level), f32(offset), out]))
print('};')
