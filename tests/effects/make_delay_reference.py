#!/usr/bin/env python3
"""Writes DelayReference.inc: outputs of the simple and the modulated delay in four settings,
computed here from the description of the two compute steps alone. Python floats are binary64;
every rounding to a 32-bit float goes through struct (f32 below), so no numpy is needed.

Each setting plays SIGNAL (37 values, in a loop, one per step) into `smp`; every other input is
an unconnected reset value. The simple delay's backward movement (speed < 0) wraps round the
ring: position = fmod(position, L) + L. The modulated delay's LFO, after its one subtraction of
2 pi, takes fmod(phase, 2 pi) when the phase is still not below it.
Run: python3 make_delay_reference.py > DelayReference.inc
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def clamp(x, lo, hi):
    return hi if x > hi else lo if x < lo else x


def trunc(x):
    return int(x)  # toward zero


RING = 48000
SIGNAL = [f32(0.8 * math.sin(0.37 * k + 0.1)) for k in range(37)]


def simple(s, nsteps):
    """s: dict of the inputs (already float32), mix rate, tick duration, steps n, level, offset."""
    B = [[0.0] * (RING + 2)]
    B = B[0]
    pos, dc = 0.0, 0
    n = s['n']
    outs = []
    for k in range(nsteps):
        x = SIGNAL[k % len(SIGNAL)]
        frozen = s['freeze'] >= 0.5
        ms = s['millisec']
        if s['sync'] >= 0.5:
            ms = f32(ms * s['tick'])
        L = clamp(trunc(s['mix'] * ms / (n * 1000.0)), 1, RING)
        Lf = float(L)
        idx = trunc(pos)
        sh = clamp(trunc(s['timeshift'] * Lf), 0, L)
        r = sh - L + idx + 1
        if r < 0:
            r += L
        if r > L - 1:
            r = L - 1
        a = clamp(s['amount'], 0.0, 1.0)
        o = 0.0 if frozen else x
        y = f32(a * B[r] + (1.0 - a) * o)
        B[RING] = o
        B[RING + 1] = y
        outs.append(f32(y * s['level'] + s['offset']))
        fb = clamp(s['feedback'], 0.0, 1.0)
        dc += n
        while dc >= 2048:
            d = s['dampen']
            if d > 0:
                d = min(d, 1.0)
                prev = B[L - 1]
                for j in range(L):
                    v = B[j]
                    w = f32(v - d * (v - prev))
                    B[j] = f32((w + 10.0) - 10.0)
                    prev = v
            dc -= 2048
        if not frozen:
            B[idx] = f32(fb * B[RING + 1] + B[RING])
        inc = 0.0 if s['speed'] == 0 else f32(1.0 / s['speed'])
        inc = clamp(inc, -32.0, 32.0)
        pos = f32(pos + inc)
        if pos >= Lf:
            pos = 0.0
        if pos < 0:
            pos = f32(math.fmod(pos, Lf) + Lf)
            if pos >= Lf:
                pos = 0.0
    return outs


TWO_PI = 6.283185307179586
TWO_PI_F = 6.2831854820251465


def modulate(s, nsteps):
    D = [0.0] * RING
    w, phase = 0, 0.0
    n = s['n']
    outs = []
    for k in range(nsteps):
        x = SIGNAL[k % len(SIGNAL)]
        L = clamp(trunc(s['millisec'] * s['mix'] / (n * 1000.0)), 1, RING)
        k0 = w - L
        sv = f32(math.sin(phase))
        p = f32(f32(sv * (s['depth'] * L)) + k0)
        m = trunc(p)
        f = f32(p - m)
        m1 = m + 1
        k0, m, m1 = k0 % RING, m % RING, m1 % RING  # Python's % gives 0 ... RING - 1
        a = clamp(s['amount'], 0.0, 1.0)
        fb = clamp(s['feedback'], 0.0, 1.0)
        ma = clamp(s['modamount'], 0.0, 1.0)
        da = clamp(s['dlyamount'], 0.0, 1.0)
        mf = clamp(s['modfbkamount'], 0.0, 1.0)
        g = D[k0]
        mod = f32(f * D[m1] + (1.0 - f) * D[m])
        dry = (1.0 - a) * x
        wet = ma * mod + da * g
        H = f32(a * wet + dry)
        outs.append(f32(H * s['level'] + s['offset']))
        P = f32(dry + a * g)
        D[w] = f32(x + fb * (1.0 - mf) * P + fb * mf * H)
        w = w + 1 if w + 1 < RING else 0
        rate = s['speed']
        if rate <= 0:
            rate = 0.0001
        if rate >= 16000:
            rate = 16000.0
        inc = f32(rate * TWO_PI * n / s['mix'])
        phase = f32(phase + inc)
        if phase >= TWO_PI_F:
            phase = f32(phase - TWO_PI_F)
        if phase >= TWO_PI_F:
            phase = f32(math.fmod(phase, TWO_PI_F))
    return outs


def settings(**kw):
    return {k: (f32(v) if isinstance(v, float) else v) for k, v in kw.items()}


S1 = settings(mix=8000.0, tick=1.0, n=1, level=0.9, offset=0.01, amount=0.7, millisec=1.0,
              feedback=0.45, timeshift=0.3, sync=0.0, dampen=0.3, freeze=0.0, speed=0.75)
S2 = settings(mix=8000.0, tick=0.5, n=2, level=1.25, offset=-0.02, amount=0.6, millisec=3.0,
              feedback=0.7, timeshift=0.5, sync=1.0, dampen=1.0, freeze=0.0, speed=-1.5)
M1 = settings(mix=8000.0, n=1, level=0.9, offset=0.01, amount=0.8, millisec=2.0, feedback=0.6,
              depth=0.5, speed=300.0, modamount=0.7, dlyamount=0.5, modfbkamount=0.3)
M2 = settings(mix=8000.0, n=3, level=1.0, offset=0.0, amount=1.0, millisec=2.0, feedback=0.9,
              depth=1.7, speed=20000.0, modamount=0.5, dlyamount=0.5, modfbkamount=0.8)


def emit(name, values):
    print(f'constexpr float {name}[] = {{')
    for i in range(0, len(values), 4):
        print('    ' + ' '.join(f'{v!r}f,' for v in values[i:i + 4]))
    print('};')


print('// Generated by make_delay_reference.py; see there for the settings. Do not edit.')
emit('kSignal', SIGNAL)
s1 = simple(S1, 2070)
emit('kSimple1Head', s1[:40])
emit('kSimple1Tail', s1[2030:2070])  # the smoothing pass runs at step 2047
s2 = simple(S2, 1050)
emit('kSimple2Head', s2[:40])
emit('kSimple2Tail', s2[1010:1050])  # two periods a step: the pass runs at step 1023
emit('kModulate1', modulate(M1, 120))
emit('kModulate2', modulate(M2, 80))
