#!/usr/bin/env python3
# Independent model of the smoothed sample-and-hold, written from its description: float32
# rounding where it says so, the shared generator starting from state 1. Writes the values that
# shi_test.cpp expects as C++ constants; a test checks that they are what this script writes now:
#     python3 shi_model.py > ShiReference.inc
import struct
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]
class Rand:
    def __init__(s): s.state = 1
    def __call__(s):
        s.state = (s.state * 214013 + 2531011) % 2**32
        return (s.state >> 16) & 0x7FFF
def trunc32(x):
    if x != x: return 0
    if x >= 2147483647.0: return 2147483647
    if x <= -2147483648.0: return -2147483648
    return int(x)
K = 3.0518509447574615e-05
def run(minamp, maxamp, minspd, maxspd, n, R=8000.0, steps=1):
    r = Rand(); t = 1.0; dt = 1.0; prev = 0.0; nxt = 0.0
    out = []; starts = []
    minamp, maxamp, minspd, maxspd = map(f32, (minamp, maxamp, minspd, maxspd))
    for k in range(n):
        t = f32(t + dt)
        if t >= 1:
            starts.append(k)
            t = 0.0
            lo, hi = min(minamp, maxamp), max(minamp, maxamp)
            prev = min(max(nxt, lo), hi)
            nxt = f32(lo + f32(r() * K * (hi - lo)))
            slo, shi = min(minspd, maxspd), max(minspd, maxspd)
            d = f32(slo + f32(r() * K * (shi - slo)))
            N = trunc32(d * R / 1000)
            if N <= 0: N = 1
            dt = f32(steps / N)
        u = t
        s = f32((3 - 2*u) * (u*u))
        out.append(f32(prev + s * (nxt - prev)))
    return out, starts
out, starts = run(-1, 1, 1, 100, 3000)
print('// Written by shi_model.py (beside this file); do not edit.')
print('// Limits -1 ... 1 and 1 ... 100 ms at 8000 Hz: outputs at some steps, and the steps at')
print('// which the glides of the first 3000 start.')
print('struct ShiPick {\n  int step;\n  float value;\n};')
print('constexpr ShiPick kShiGlidePicks[] = {')
for i in [0, 1, 2, 3, 100, 452, 453, 454, 455, 456, 1000]:
    print('    {%d, %rf},' % (i, out[i]))
print('};')
print('constexpr int kShiGlideStarts[] = {%s};' % ', '.join(str(k) for k in starts))
o2, s2 = run(-1, 1, 0.000001, 0.000001, 6)
print('// Durations of 0.000001 ms: the first six outputs.')
print('constexpr float kShiStepped[] = {\n    %s};' % ',\n    '.join('%rf' % x for x in o2))
