#!/usr/bin/env python3
"""Writes FilterReference.inc: outputs of the biquad, ladder and 303-style filters computed here
from the description of their steps alone. Python floats are binary64; every 32-bit rounding is a
struct.pack('f') round trip (f32 below). The shared random source is replayed from its start
state, in the order the tests draw from it.

Run: python3 make_reference.py > FilterReference.inc
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def guard(v):
    return f32((v + 10.0) - 10.0)


def clamp(x, lo, hi):
    return lo if x < lo else (hi if x > hi else x)


class Rand15:
    def __init__(self, skip=0):
        self.state = 1
        for _ in range(skip):
            self.draw()

    def draw(self):
        self.state = (self.state * 214013 + 2531011) % 2 ** 32
        return (self.state >> 16) & 0x7FFF

    def jitter(self):
        return f32(self.draw() / 32768.0 - 1.0)


MIN_FREQ = f32(0.0005)


def trunc_clamp(x, hi):
    t = int(x) if math.isfinite(x) else 0
    return max(0, min(hi, t))


# --- biquad ------------------------------------------------------------------------------------

def biquad_coefficients(t, gain, f, bw, rate):
    F = f32(f * 0.5 * 0.5 * rate)
    A = f32(10.0 ** (gain / 40.0))
    w0 = f32(2 * math.pi * F / rate)
    sn = f32(math.sin(w0))
    cs = f32(math.cos(w0))
    al = f32(sn * math.sinh(math.log(2) / 2 * bw * w0 / sn))
    be = f32(math.sqrt(f32(A + A)))
    if t == 0:
        raw = [(1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + al, -2 * cs, 1 - al]
    elif t == 1:
        raw = [(1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + al, -2 * cs, 1 - al]
    elif t == 2:
        raw = [al, 0.0, -al, 1 + al, -2 * cs, 1 - al]
    elif t == 3:
        raw = [1.0, -2 * cs, 1.0, 1 + al, -2 * cs, 1 - al]
    elif t == 4:
        raw = [1 + al * A, -2 * cs, 1 - al * A, 1 + al / A, -2 * cs, 1 - al / A]
    elif t == 5:
        raw = [A * ((A + 1) - (A - 1) * cs + be * sn), 2 * A * ((A - 1) - (A + 1) * cs),
               A * ((A + 1) - (A - 1) * cs - be * sn), (A + 1) + (A - 1) * cs + be * sn,
               -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - be * sn]
    else:
        raw = [A * ((A + 1) + (A - 1) * cs + be * sn), -2 * A * ((A - 1) + (A + 1) * cs),
               A * ((A + 1) + (A - 1) * cs - be * sn), (A + 1) - (A - 1) * cs + be * sn,
               2 * ((A - 1) - (A + 1) * cs), (A + 1) - (A - 1) * cs - be * sn]
    b0, b1, b2, a0, a1, a2 = [f32(c) for c in raw]
    return [f32(b0 / a0), f32(b1 / a0), f32(b2 / a0), f32(a1 / a0), f32(a2 / a0)]


class Biquad:
    def __init__(self, rng, rate=8000.0):
        self.rng, self.rate = rng, rate
        self.h = [[0.0] * 4 for _ in range(2)]  # x1, x2, y1, y2
        self.c = None

    def step(self, xs, type_, gain, freq, q, level=1.0, offset=0.0):
        t = trunc_clamp(type_, 6)
        u = self.rng.jitter()
        f = clamp(f32(freq * (1 + f32(0.15) * u)), MIN_FREQ, 1.0)
        u2 = self.rng.jitter()
        qq = clamp(f32(q + f32(0.05) * u2), 0.0, 1.0)
        bw = (1 - qq) * 4 + f32(0.3)
        c = self.c = biquad_coefficients(t, gain, f, bw, self.rate)
        outs, new = [], []
        for ch, s in enumerate(xs):
            x1, x2, y1, y2 = self.h[ch]
            x = guard(s)
            y = f32(c[0] * x + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2)
            if y < -10 or y > 10:
                y = 0.0
            y = guard(y)
            outs.append(f32(y * level + offset))
            new.append((x, y))
        for ch, (x, y) in enumerate(new):
            h = self.h[ch]
            self.h[ch] = [x, h[0], y, h[2]]
        return outs


# --- ladder ------------------------------------------------------------------------------------

class Moog:
    def __init__(self, rng):
        self.rng = rng
        # x, y1, y2, y3, y4, oldx, oldy1, oldy2, oldy3, y4new
        self.s = [dict(x=0.0, y1=0.0, y2=0.0, y3=0.0, y4=0.0, oldx=0.0, oldy1=0.0, oldy2=0.0,
                       oldy3=0.0, y4new=0.0) for _ in range(2)]

    def step(self, xs, type_, freq, q, level=1.0, offset=0.0):
        t = trunc_clamp(type_, 2)
        u = self.rng.jitter()
        f = clamp(f32(freq * (1 + 0.20000000298023224 * u)), MIN_FREQ, 1.0)
        u2 = self.rng.jitter()
        qq = clamp(f32(q + 0.009999999776482582 * u2), 0.0, 1.0)
        p = f32(f * (1.7999999523162842 - 0.800000011920929 * f))
        k = f32(2 * p - 1)
        t1 = f32((1 - p) * 1.3862489461898804)
        t2 = f32(t1 * t1 + 12)
        r = f32(qq * (t2 + 6 * t1) / (t2 - 6 * t1))
        G = 1.0
        if f <= 0.4:
            a = f32(f / 0.4)
            h = f32((1 - a) * qq)
            G = 1 + 1.1299999952316284 * f32((3.0199999809265137 - 2 * h) * (h * h))
        self.G = G
        outs = []
        for ch, smp in enumerate(xs):
            s = self.s[ch]
            l = guard(smp)
            s['x'] = guard(l - r * s['y4'])
            s['y1'] = f32(s['oldx'] * p + s['x'] * p - k * s['y1'])
            s['y2'] = f32(s['oldy1'] * p + s['y1'] * p - k * s['y2'])
            s['y3'] = f32(s['oldy2'] * p + s['y2'] * p - k * s['y3'])
            v = s['oldy3'] * p + s['y3'] * p - k * s['y4']
            for name in ('y1', 'y2', 'y3'):
                s[name] = guard(s[name])
            z = guard(v)
            s['y4new'] = f32(z - (z * z) * z / 6)
            if not (-10 <= s['y4new'] <= 10):
                # a runaway: the channel's ladder restarts from silence
                s.update(dict.fromkeys(s, 0.0))
                self.guarded = getattr(self, 'guarded', 0) + 1
            w = G * s['y4new']
            if t == 1:
                w = l - w
            elif t == 2:
                w = w - (l - w)
            outs.append(f32(guard(w) * level + offset))
        for ch in range(len(xs)):
            s = self.s[ch]
            s['oldx'], s['oldy1'], s['oldy2'], s['oldy3'] = s['x'], s['y1'], s['y2'], s['y3']
            s['y4'] = s['y4new']
        return outs


# --- 303 ---------------------------------------------------------------------------------------

class Tb303:
    def __init__(self, rng, rate=8000.0):
        self.rng, self.rate = rng, rate
        self.env = 0.0
        self.counter = 0
        self.prev = -1.0
        self.d = [[0.0, 0.0] for _ in range(2)]  # d1, d2

    def step(self, xs, freq, q, trigger, envmod, envdecay, level=1.0, offset=0.0):
        R = self.rate
        u = self.rng.jitter()
        f = clamp(f32(freq * (1 + 0.20000000298023224 * u)), MIN_FREQ, 1.0)
        u2 = self.rng.jitter()
        qq = clamp(f32(q + 0.30000001192092896 * u2), 0.0, 1.0)
        cut = 1.6 * f - 0.2
        reso = 1.1 * qq
        em = max(envmod, 0.0)  # a negative depth counts as none
        res_div = math.exp(3.455 * reso - 1.2)
        w = math.pi / R
        base = w * math.exp(5.613 - 0.8 * em + 2.1553 * cut - 0.7696 * (1 - reso))
        peak = w * math.exp(6.109 + 1.5876 * em + 2.1553 * cut - 1.2 * (1 - reso)) - base
        period = max(1, int(R * 0.001452))
        mul = 0.1 ** (period / ((2.3 * envdecay + 0.2) * R))
        s = self.env + base
        rho = math.exp(-s / res_div)
        a1 = 2 * rho * math.cos(2 * s)
        a2 = -rho * rho
        if self.prev <= 0 and trigger > 0:
            self.env = peak
            self.counter = 0
        g0 = 0.2 * (1 - a1 - a2)
        outs, ys = [], []
        for ch, smp in enumerate(xs):
            d1, d2 = self.d[ch]
            y = a1 * d1 + a2 * d2 + g0 * smp
            ys.append(y)
            outs.append(f32((3 * y) * level + offset))
        for ch, y in enumerate(ys):
            self.d[ch] = [y, self.d[ch][0]]
        self.counter += 1
        if self.counter >= period:
            self.counter = 0
            self.env *= mul
        self.prev = f32(trigger)
        return outs


# --- the settings the tests use ----------------------------------------------------------------

N = 64
LEVEL, OFFSET = f32(0.9), f32(0.01)
# The driving signals: a sine with a staircase on top, and a second one for channel 1.
INPUT = [f32(0.8 * math.sin(0.37 * n) + 0.05 * (n % 7 - 3)) for n in range(N)]
INPUT2 = [f32(0.6 * math.cos(0.23 * n) - 0.3) for n in range(N)]

BIQUAD = dict(gain=f32(9.0), freq=f32(0.3), q=f32(0.4))
MOOG_RUNS = [(0, f32(0.25), f32(0.9)), (1, f32(0.25), f32(0.9)), (2, f32(0.25), f32(0.9)),
             (0, f32(0.8), f32(0.3))]
TB = dict(freq=f32(0.5), q=f32(0.85), trigger=1.0, envmod=f32(0.8), envdecay=f32(0.05))


def biquad_runs(rng):
    # The seven types, a fresh filter each, one after the other.
    runs = []
    for t in range(7):
        b = Biquad(rng)
        runs.append([b.step([x], t, BIQUAD['gain'], BIQUAD['freq'], BIQUAD['q'], LEVEL, OFFSET)[0]
                     for x in INPUT])
    return runs


def moog_runs(rng):
    runs = []
    for t, freq, q in MOOG_RUNS:
        m = Moog(rng)
        runs.append([m.step([x], t, freq, q, LEVEL, OFFSET)[0] for x in INPUT])
    return runs


def tb_runs(rng):
    # The run of TB, then the same with envmod 0 (which the tests also feed a negative envmod).
    runs = []
    for envmod in (TB['envmod'], 0.0):
        m = Tb303(rng)
        runs.append([m.step([x], TB['freq'], TB['q'], TB['trigger'], envmod, TB['envdecay'],
                            LEVEL, OFFSET)[0] for x in INPUT])
    return runs


def stereo(make, step):
    m = make(Rand15())
    out = [step(m, [a, b]) for a, b in zip(INPUT, INPUT2)]
    return [v for pair in out for v in pair]


# The reset tests: M steps of a dirtying run (two draws each), then reset, then the first run.
DIRTY = 50


def literal(x):
    text = '%.9g' % x
    if '.' not in text and 'e' not in text and 'n' not in text:
        text += '.0'
    return text + 'f'


def table(values, indent='    '):
    rows = []
    for k in range(0, len(values), 6):
        rows.append(indent + ' '.join(literal(x) + ',' for x in values[k:k + 6]))
    return '\n'.join(rows)


def array(name, values):
    print('constexpr float %s[%d] = {\n%s\n};' % (name, len(values), table(values)))


def array2(name, runs):
    print('constexpr float %s[%d][%d] = {' % (name, len(runs), len(runs[0])))
    for r in runs:
        print('    {\n%s\n    },' % table(r, '        '))
    print('};')


def coefficient_cases():
    # One fresh filter and one step per case, in this order: type, dbgain, freq, q, mix rate.
    cases = [(2.9, 2.0, 0.3, 0.5, 8000.0), (-1.0, 2.0, 0.3, 0.5, 8000.0),
             (9.0, 6.0, 0.3, 0.5, 44100.0), (1.0, 2.0, 0.7, 0.0, 8000.0),
             (3.0, 2.0, 0.05, 1.0, 8000.0), (4.0, 12.0, 0.5, 0.8, 48000.0),
             (5.0, 12.0, 0.5, 0.2, 8000.0), (6.0, -6.0, 0.9, 0.6, 8000.0),
             (0.0, 2.0, 0.0, 0.0, 8000.0), (0.0, 2.0, 7.0, 3.0, 8000.0),
             (0.0, 2.0, -1.0, -2.0, 192000.0)]
    rng = Rand15()
    rows = []
    for t, gain, freq, q, rate in cases:
        b = Biquad(rng, rate)
        b.step([0.0], f32(t), f32(gain), f32(freq), f32(q))
        rows.append((t, gain, freq, q, rate, b.c))
    return rows


print('// Generated by make_reference.py from the description of the filters; do not edit.')
print('// Mix rate 8000 unless noted; output level 0.9 and offset 0.01; smp driven by kInput.')
array('kInput', INPUT)
array('kInput2', INPUT2)
print('// The seven biquad types in turn, dbgain 9, freq 0.3, q 0.4, a fresh filter each.')
array2('kBiquadRuns', biquad_runs(Rand15()))
print('// Ladder: modes 0, 1, 2 at freq 0.25, q 0.9, then mode 0 at freq 0.8, q 0.3.')
array2('kMoogRuns', moog_runs(Rand15()))
print('// 303: freq 0.5, q 0.85, trigger 1, envmod 0.8, envdecay 0.05; then the same, envmod 0.')
array2('kTb303Runs', tb_runs(Rand15()))

print('// The first run again after %d steps of another setting (%d draws), then a reset.'
      % (DIRTY, 2 * DIRTY))
array('kBiquadAfterReset', biquad_runs(Rand15(2 * DIRTY))[0])
array('kMoogAfterReset', moog_runs(Rand15(2 * DIRTY))[0])
array('kTb303AfterReset', tb_runs(Rand15(2 * DIRTY))[0])

print('// Stereo, channel 0 kInput, channel 1 kInput2, interleaved; output level 1, offset 0.')
print('// Biquad type 0, dbgain 2, freq 0.4, q 0.6; ladder mode 0, freq 0.3, q 0.7;')
print('// 303 freq 0.6, q 0.5, trigger 1, envmod 1, envdecay 0.1.')
array('kBiquadStereo', stereo(Biquad, lambda m, x: m.step(x, 0, 2.0, f32(0.4), f32(0.6))))
array('kMoogStereo', stereo(Moog, lambda m, x: m.step(x, 0, f32(0.3), f32(0.7))))
array('kTb303Stereo', stereo(Tb303, lambda m, x: m.step(x, f32(0.6), f32(0.5), 1.0, 1.0,
                                                        f32(0.1))))

# A full-scale square through the ladder at its highest cutoff and resonance: the loop runs away
# and the guard restarts it from silence.
LOUD = [1.0, -1.0, 1.0, 1.0, -1.0, -1.0, f32(0.999), -0.5, 0.0]
runaway = Moog(Rand15())
runaway_out = [runaway.step([LOUD[n % len(LOUD)]], 0, 1.0, 1.0)[0] for n in range(N)]
print('// Ladder mode 0, freq 1, q 1, smp driven by kLoud in a loop, output level 1, offset 0:')
print('// the state restarts from silence %d times in these samples.' % runaway.guarded)
array('kLoud', LOUD)
array('kMoogRunaway', runaway_out)

print('// Biquad coefficients c0 ... c4 after one step of a fresh filter, one case after another.')
print('struct BiquadCase { float type, dbgain, freq, q, mixRate; float c[5]; };')
print('constexpr BiquadCase kBiquadCases[] = {')
for t, gain, freq, q, rate, c in coefficient_cases():
    print('    {%s, %s, %s, %s, %s, {%s}},' % (literal(t), literal(gain), literal(freq), literal(q),
                                             literal(rate), ', '.join(literal(x) for x in c)))
print('};')

# The low shelf (it reads every derived quantity: gain, angle, sine and cosine) with its cutoff,
# gain and mix rate changed every SWEEP_PIECE frames, returning to earlier settings: whatever the
# filter keeps while its inputs hold must follow every change.
SWEEP = [(f32(0.3), f32(9.0), 8000.0), (f32(0.6), f32(9.0), 8000.0), (f32(0.3), f32(9.0), 8000.0),
         (f32(0.3), f32(-6.0), 8000.0), (f32(0.3), f32(-6.0), 44100.0),
         (f32(0.3), f32(9.0), 8000.0)]
SWEEP_PIECE = 5
sweep = Biquad(Rand15())
sweep_out = []
for n, x in enumerate(INPUT):
    freq, gain, sweep.rate = SWEEP[(n // SWEEP_PIECE) % len(SWEEP)]
    sweep_out.append(sweep.step([x], 5, gain, freq, f32(0.4), LEVEL, OFFSET)[0])
print('// Biquad type 5, q 0.4, smp driven by kInput; every %d frames the next of these settings'
      % SWEEP_PIECE)
print('// (freq, dbgain, mix rate), in a loop:')
print('struct BiquadSweepStep { float freq, dbgain, mixRate; };')
print('constexpr BiquadSweepStep kBiquadSweepSteps[] = {')
for freq, gain, rate in SWEEP:
    print('    {%s, %s, %s},' % (literal(freq), literal(gain), literal(rate)))
print('};')
print('constexpr uint32_t kBiquadSweepPiece = %d;' % SWEEP_PIECE)
array('kBiquadSweep', sweep_out)

# The ladder fed kInput and then silence: its stages decay through values too small for the
# denormal guard to leave unchanged, and every guard on the serial path must round them.
# Two runs one after the other (the tests render one per sample, the other in blocks).
DECAY_SILENCE = 256
decay_rng = Rand15()
decay_runs = []
for _ in range(2):
    decay = Moog(decay_rng)
    decay_runs.append([decay.step([x], 0, f32(0.25), f32(0.3))[0]
                       for x in INPUT + [0.0] * DECAY_SILENCE])
print('// Ladder mode 0, freq 0.25, q 0.3, smp driven by kInput and then %d zeros, output level 1,'
      % DECAY_SILENCE)
print('// offset 0; twice, a fresh filter each.')
array2('kMoogDecay', decay_runs)

# The 303 with its resonance, envelope depth, decay and mix rate changed every TB_SWEEP_PIECE
# frames, returning to earlier settings: whatever the filter keeps while its inputs hold must
# follow every change, including a draw met again after a change of resonance (the run is long
# enough for dozens of those). freq 0.5, trigger 1, smp kInput in a loop.
TB_SWEEP = [(f32(0.85), f32(0.8), f32(0.05), 8000.0), (f32(0.4), f32(0.8), f32(0.05), 8000.0),
            (f32(0.85), f32(0.8), f32(0.05), 8000.0), (f32(0.85), f32(0.3), f32(0.05), 8000.0),
            (f32(0.85), f32(0.3), f32(0.5), 8000.0), (f32(0.85), f32(0.3), f32(0.5), 44100.0),
            (f32(0.85), f32(0.8), f32(0.05), 8000.0)]
TB_SWEEP_PIECE = 64
TB_SWEEP_FRAMES = 2048
tb_sweep = Tb303(Rand15())
tb_sweep_out = []
for n in range(TB_SWEEP_FRAMES):
    x = INPUT[n % N]
    q, envmod, envdecay, tb_sweep.rate = TB_SWEEP[(n // TB_SWEEP_PIECE) % len(TB_SWEEP)]
    tb_sweep_out.append(tb_sweep.step([x], f32(0.5), q, 1.0, envmod, envdecay, LEVEL, OFFSET)[0])
print('// 303 freq 0.5, trigger 1, smp driven by kInput in a loop; every %d frames the next of'
      % TB_SWEEP_PIECE)
print('// these settings (q, envmod, envdecay, mix rate), in a loop:')
print('struct Tb303SweepStep { float q, envmod, envdecay, mixRate; };')
print('constexpr Tb303SweepStep kTb303SweepSteps[] = {')
for q, envmod, envdecay, rate in TB_SWEEP:
    print('    {%s, %s, %s, %s},' % (literal(q), literal(envmod), literal(envdecay), literal(rate)))
print('};')
print('constexpr uint32_t kTb303SweepPiece = %d;' % TB_SWEEP_PIECE)
array('kTb303Sweep', tb_sweep_out)
