#!/usr/bin/env python3
"""Reference values for the phaser and equaliser tests, computed from the description of the two
compute steps with plain Python doubles; float32 storage is emulated by a struct round trip.
Writes them as C++ constants (hex float literals, exact) that phaser_test.cpp and eq3_test.cpp
include; a test checks that they are what this script writes now:
    python3 phaser_eq_reference.py > PhaserEqReference.inc
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


PI = 3.141592653589793
TWO_PI_F = 6.2831854820251465
TINY = 2.3283064370807974e-10


def clamp(x, lo, hi):
    return hi if x > hi else lo if x < lo else x


class Phaser:
    def __init__(self, mix_rate):
        self.mix = f32(mix_rate)
        self.fb_state = 0.0
        self.state = [0.0] * 6
        self.phase = 0.0
        self.a = None

    def step(self, x, freqlo, freqhi, feedback, rate, depth, n=1, level=1.0, offset=0.0):
        flo = clamp(f32(freqlo), 0.1, 16000.0)
        fhi = clamp(f32(freqhi), 0.1, 16000.0)
        fb = clamp(f32(feedback), 0.0, 1.0)
        r = clamp(f32(rate), 0.1, 16000.0)
        dep = clamp(f32(depth), 0.0, 1.0)
        dmin = f32(flo / (self.mix * 0.5))
        dmax = f32(fhi / (self.mix * 0.5))
        inc = f32((r / self.mix) * n * 2 * PI)
        s = f32(math.sin(self.phase))
        d = f32(dmin + ((s + 1) * 0.5) * (dmax - dmin))
        p = self.phase + inc
        if p < 0:
            p += TWO_PI_F
        elif p > TWO_PI_F:
            p -= TWO_PI_F
        self.phase = f32(p)
        a = f32((1 - d) / (1 + d))
        self.a = a
        x = f32(x)
        u = f32(x + fb * self.fb_state)
        for k in range(5, -1, -1):
            y = f32(self.state[k] - a * u)
            self.state[k] = f32(u + a * y)
            u = y
        self.fb_state = u
        res = f32(x + dep * u)
        return f32(res * level + offset)


class EQ3:
    def __init__(self, mix_rate):
        self.mix = f32(mix_rate)
        self.lo = [0.0] * 4
        self.hi = [0.0] * 4
        self.hist = [0.0] * 3

    def step(self, x, freqlo, gainlo, freqhi, gainhi, gainmid, level=1.0, offset=0.0):
        flo = clamp(f32(freqlo), 20.0, 1000.0)
        fhi = clamp(f32(freqhi), 1100.0, 16000.0)
        lf = 2 * math.sin(flo * PI / self.mix)
        hf = 2 * math.sin(fhi * PI / self.mix)
        x = f32(x)
        for poles, k in ((self.lo, lf), (self.hi, hf)):
            poles[0] = ((x - poles[0]) * k + TINY) + poles[0]
            for j in range(1, 4):
                poles[j] = (poles[j - 1] - poles[j]) * k + poles[j]
        low = self.lo[3]
        high = self.hist[2] - self.hi[3]
        mid = self.hist[2] - (high + low)
        y = f32((low * f32(gainlo) + mid * f32(gainmid) + high * f32(gainhi)) * level + offset)
        self.hist[2] = self.hist[1]
        self.hist[1] = self.hist[0]
        self.hist[0] = x
        return y


X = [1, -0.5, 0.25, 0.75, -1, 0, 0.5, -0.125, 0.3, -0.7]


def literal(v):
    if v == 0:
        return '0.0f'
    mantissa, exponent = float.hex(v).split('p')
    return mantissa.rstrip('0').rstrip('.') + 'p' + exponent + 'f'


def table(what, name, values):
    rows = [', '.join(literal(v) for v in values[k:k + 4]) for k in range(0, len(values), 4)]
    body = ',\n    '.join(rows)
    print(f'// {what}\nconstexpr float {name}[] = {{\n    {body}}};')


def scalar(what, name, value):
    print(f'// {what}\nconstexpr float {name} = {literal(value)};')


print('// Written by phaser_eq_reference.py (beside this file); do not edit.')
# Phaser A: 8000 Hz; freqlo 300, freqhi 2500, feedback 0.7, rate 40, depth 0.9; one step per call.
ph = Phaser(8000)
table('phaser A outputs', 'kPhaserAOutputs', [ph.step(x, 300, 2500, 0.7, 40, 0.9) for x in X])
scalar('phaser A lfoPhase after them', 'kPhaserALfoPhase', ph.phase)

# Phaser B: the LFO phase after each of eight calls of 500 steps (rate 3, 8000 Hz): one wrap.
ph = Phaser(8000)
phases = []
for _ in range(8):
    ph.step(0.0, 400, 1000, 0.3, 3, 0.3, n=500)
    phases.append(ph.phase)
table('phaser B lfoPhase per call', 'kPhaserBLfoPhases', phases)

# Coefficients: both corners 400 Hz at 8000 Hz, both 16000 Hz at 8000 Hz.
ph = Phaser(8000)
ph.step(0.0, 400, 400, 0.3, 3, 0.3)
scalar('phaser coefficient, corners 400 Hz', 'kPhaserCoefficient400', ph.a)
ph = Phaser(8000)
ph.step(0.0, 16000, 16000, 0.3, 3, 0.3)
scalar('phaser coefficient, corners 16000 Hz', 'kPhaserCoefficient16000', ph.a)
# rate 0 acts as 0.1 Hz: the phase after one step.
ph = Phaser(8000)
ph.step(0.0, 400, 1000, 0.3, 0, 0.3)
scalar('phaser lfoPhase after one step at rate 0.1', 'kPhaserLfoPhaseAtATenth', ph.phase)

# EQ A: 44100 Hz; freqlo 300, gainlo 1.5, freqhi 3000, gainhi 2, gainmid 0.5.
eq = EQ3(44100)
table('eq A outputs', 'kEqAOutputs', [eq.step(x, 300, 1.5, 3000, 2, 0.5) for x in X])
# EQ B: 8000 Hz, default corners, low band alone (the fourth lowpass pole).
eq = EQ3(8000)
table('eq B outputs', 'kEqBOutputs', [eq.step(x, 880, 1, 5000, 0, 0) for x in X])
