#!/usr/bin/env python3
"""Expected values of the effect tests, computed here from the description of the reverb and the
compressor alone. Python floats are binary64; f32() rounds to binary32 through struct. Every
"stored" value is rounded with f32, locals stay binary64. Writes them as C++ constants that
compressor_test.cpp, reverb_test.cpp and reverb_model_test.cpp include; a test checks that they
are what this script writes now:
    python3 make_reference.py > EffectReference.inc
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def bits(x):
    return struct.unpack('I', struct.pack('f', x))[0]


def flush(x):
    return 0.0 if (bits(x) & 0x7f800000) == 0 else x


def fnv(values):
    h = 2166136261
    for v in values:
        for shift in (0, 8, 16, 24):
            h ^= (bits(v) >> shift) & 0xff
            h = (h * 16777619) & 0xffffffff
    return h


def hexf(x):
    # A C++ hexadecimal literal; binary32 values carry the f suffix.
    h = float.hex(x)
    mant, exp = h.split('p')
    if '.' in mant:
        mant = mant.rstrip('0').rstrip('.')
    return mant + 'p' + exp + ('f' if f32(x) == x else '')


# ---- compressor ----------------------------------------------------------------------------------
def rms_window():
    step = f32(math.pi / 32)
    angle, total, w = 0.0, 0.0, []
    for _ in range(32):
        w.append(f32(math.sin(angle)))
        total = f32(total + w[-1])
        angle = f32(angle + step)
    scale = f32(32.0 / total)
    return [f32(v * scale) for v in w]


WINDOW = rms_window()


class Compressor:
    def __init__(self, mix):
        self.hist, self.idx, self.state, self.progress, self.damp = [0.0] * 32, 0, 0, 0.0, 0.0
        self.mix = mix

    def rms(self, x):
        self.hist[self.idx] = x
        self.idx = (self.idx + 1) % 32
        s, cell = 0.0, self.idx
        for k in range(32):
            cell = (cell - 1) % 32
            v = self.hist[cell]
            s = f32(s + f32(f32(v * v) * WINDOW[k]))
        return f32(math.sqrt(s * 0.03125))

    def step(self, smp, ctl, threshold=0.5, ratio=4.0, attack=2.0, release=2.0, amount=1.0,
             level=1.0, offset=0.0):
        a_step = f32(1000.0 / (self.mix * attack))
        r_step = f32(1000.0 / (self.mix * release))
        rms = self.rms(f32(ctl))
        above = threshold < rms
        if above and self.state == 0:
            self.state, self.progress = 1, 0.0
            self.damp = f32(1.0 / ((rms / threshold) * ratio))
        p, g = self.progress, 1.0
        if self.state == 1:
            g = p * self.damp + (1 - p)
            self.progress = f32(p + a_step)
            if self.progress > 1:
                if above:
                    self.progress = 1.0
                else:
                    self.state, self.progress = 2, 0.0
        elif self.state == 2:
            g = p + self.damp * (1 - p)
            self.progress = f32(p + r_step)
            if self.progress > 1:
                self.state, self.progress = 0, 0.0
        y = f32(amount * f32(g * smp) + (1 - amount) * smp)
        return f32(y * level + offset), rms, f32(g), self.state


def array(name, values, per_line=4):
    rows = [', '.join(hexf(v) for v in values[k:k + per_line]) for k in range(0, len(values), per_line)]
    print('constexpr float %s[%d] = {\n    %s};' % (name, len(values), ',\n    '.join(rows)))


def compressor_reference():
    print('// rmsWindow[k], k = 0 ... 31')
    array('kRmsWindow', WINDOW)
    # Side chain jumps from silence to 1: the rms of each step.
    c = Compressor(48000.0)
    out = [c.step(0.8, 1.0) for _ in range(14)]
    print('// rms of steps 1 ... 14 after the side chain jumps to 1, and the gain factor that the')
    print('// attack it starts fixes (%r)' % c.damp)
    array('kRmsAfterAJump', [o[1] for o in out])
    print('constexpr float kDampAfterAJump = %s;' % hexf(c.damp))
    # The trajectory: smp 0.8, amount 0.75, smp output level 0.9 offset 0.01; side chain 1 for
    # 150 steps, then 0 for 150.
    c = Compressor(48000.0)
    rows = []
    for t in range(300):
        ctl = 1.0 if t < 150 else 0.0
        rows.append(c.step(f32(0.8), ctl, amount=0.75, level=f32(0.9), offset=f32(0.01)))
    pick = [0, 10, 11, 12, 50, 106, 107, 108, 149, 150, 165, 166, 167, 168, 200, 263, 264, 265, 299]
    print('// step, smp, env, gain, state; and the fnv of smp, env, gain of every step')
    print('struct CompressorPick {\n  int step;\n  float smp, env, gain;\n  int32_t state;\n};')
    print('constexpr CompressorPick kCompressorPicks[] = {')
    for t in pick:
        r = rows[t]
        print('    {%d, %s, %s, %s, %d},' % (t, hexf(r[0]), hexf(r[1]), hexf(r[2]), r[3]))
    print('};')
    print('constexpr uint32_t kCompressorChecksum = 0x%08x;' % fnv([v for r in rows for v in r[:3]]))


# ---- reverb --------------------------------------------------------------------------------------
COMB = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617]
ALLPASS = [556, 441, 341, 225]


class Comb:
    def __init__(self, size):
        self.mem, self.idx, self.fs = [0.0] * size, 0, 0.0
        self.feedback = self.damp = self.undamp = 0.0

    def process(self, x):
        y = flush(self.mem[self.idx])
        self.fs = flush(f32(self.damp * self.fs + self.undamp * y))
        self.mem[self.idx] = f32(x + self.feedback * self.fs)
        self.idx = (self.idx + 1) % len(self.mem)
        return y


class Allpass:
    def __init__(self, size):
        self.mem, self.idx, self.feedback = [0.0] * size, 0, 0.5

    def process(self, x):
        b = flush(self.mem[self.idx])
        self.mem[self.idx] = f32(x + self.feedback * b)
        self.idx = (self.idx + 1) % len(self.mem)
        return b - x


class Reverb:
    def __init__(self):
        self.cl = [Comb(n) for n in COMB]
        self.cr = [Comb(n + 23) for n in COMB]
        self.al = [Allpass(n) for n in ALLPASS]
        self.ar = [Allpass(n + 23) for n in ALLPASS]

    def set(self, room, damp, wet, dry, width, mode):
        self.room = f32(room * 0.28 + 0.7)
        self.dampv = f32(damp * 0.4)
        self.wet = f32(wet * 3.0)
        self.dry = f32(dry + dry)
        self.wet_main = f32(((width + 1) * 0.5) * self.wet)
        self.wet_cross = f32(((1 - width) * 0.5) * self.wet)
        if mode >= 0.5:
            fb, dmp, self.gain = 1.0, 0.0, 0.0
        else:
            fb, dmp, self.gain = self.room, self.dampv, f32(0.015)
        for c in self.cl + self.cr:
            c.feedback, c.damp, c.undamp = fb, dmp, f32(1 - dmp)

    def sample(self, l_in, r_in):
        x = (l_in + r_in) * self.gain
        l = r = 0.0
        for c in self.cl:
            l += c.process(x)
        for c in self.cr:
            r += c.process(x)
        for a in self.al:
            l = a.process(l)
        for a in self.ar:
            r = a.process(r)
        return (f32(l * self.wet_main + l_in * self.dry + r * self.wet_cross),
                f32(r * self.wet_main + l * self.wet_cross + r_in * self.dry))


def stereo_input(t):
    return (((t * 37) % 101 - 50) / 64.0, ((t * 53) % 97 - 48) / 64.0)


def reverb_reference():
    f = f32
    print('// defaults: roomSize, damp, undamp, wet, dry, wetMain, wetCross, gain')
    r = Reverb()
    r.set(f(0.89), f(0.85), f(0.1), f(0.4), f(0.8), 0.0)
    array('kReverbDefaults', (r.room, r.dampv, r.cl[0].undamp, r.wet, r.dry, r.wet_main,
                              r.wet_cross, r.gain))
    # 3000 frames of stereo_input(t), default parameters, output level 1 offset 0.
    out = []
    for t in range(3000):
        out.extend(r.sample(*stereo_input(t)))
    pick = [0, 1, 1115, 1116, 1139, 1140, 1700, 2222, 2999]
    print('// frame, left, right; and the fnv of the 6000 interleaved values')
    print('struct ReverbPick {\n  int frame;\n  float left, right;\n};')
    print('constexpr ReverbPick kReverbPicks[] = {')
    for t in pick:
        print('    {%d, %s, %s},' % (t, hexf(out[2 * t]), hexf(out[2 * t + 1])))
    print('};')
    print('constexpr uint32_t kReverbChecksum = 0x%08x;' % fnv(out))

    # One comb and one all-pass step: the roundings and the flushes.
    print('// comb: feedback, damp, undamp, filterState, cell, x -> y, filterState, cell')
    print('struct CombStep {\n  float feedback, damp, undamp, filterState, cell;\n  double x;\n'
          '  float y, newFilterState, newCell;\n};')
    print('constexpr CombStep kCombSteps[] = {')
    cases = [
        (f(0.9492), f(0.34), f(0.66), f(0.3), f(0.7), 0.1 / 3),
        (f(0.9492), f(0.34), f(0.66), f(0.3), f(1e-40), 0.0),      # denormal cell read as 0
        (f(0.5), f(0.5), f(0.5), f(2e-38), 0.0, 0.25),  # filter state falls to a denormal
        (1.0, 0.0, 1.0, f(0.2), f(-0.6), 0.0),                  # freeze: the cell comes back
    ]
    for fb, d, u, fs, cell, x in cases:
        c = Comb(1)
        c.feedback, c.damp, c.undamp, c.fs, c.mem[0] = fb, d, u, fs, cell
        y = c.process(x)
        print('    {%s, %s, %s, %s, %s,\n     %s, %s, %s, %s},' % tuple(
            hexf(v) for v in (fb, d, u, fs, cell, x, y, c.fs, c.mem[0])))
    print('};')
    print('// allpass: cell, x -> result (binary64), cell')
    print('struct AllpassStep {\n  float cell;\n  double x, result;\n  float newCell;\n};')
    print('constexpr AllpassStep kAllpassSteps[] = {')
    for cell, x in [(f(0.7), 0.1 / 3), (f(1e-40), 0.25), (f(-0.3), 0.7000000001)]:
        a = Allpass(1)
        a.mem[0] = cell
        res = a.process(x)
        print('    {%s, %s, %s, %s},' % tuple(hexf(v) for v in (cell, x, res, a.mem[0])))
    print('};')


print('// Written by make_reference.py (beside this file); do not edit.')
compressor_reference()
reverb_reference()
