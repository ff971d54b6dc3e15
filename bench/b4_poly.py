"""b4_poly.py: B4 built in Python, the twin of b4_poly.lua. N voices (VOICES, default 32), each a
band-limited saw at 55 Hz x 2^(k s / 12) with s = min(1, 64/N) semitones through its own ladder
low-pass; the voices summed x 1/N into a stereo reverb as in B3, at 48000 Hz.
  VOICES=32 PYTHONPATH=build/python python3 bench/b4_poly.py [out.wav]"""

import os
import sys

import plexa


def module(cls):
    m = plexa.new(cls)
    m.init()
    return m


def set(m, name, v):
    plexa.input(m, name).setResetValue(v)


def patch(voices=None):
    n = voices if voices is not None else int(os.environ.get("VOICES", "32"))
    step = min(1, 64 / n)
    plexa.mixrate(48000)

    reverb = module("SyModuleRevFreeverb")
    set(reverb, "roomsize", 0.89)
    set(reverb, "damp", 0.85)
    set(reverb, "wet", 0.3)
    set(reverb, "dry", 0.8)
    set(reverb, "width", 0.8)
    plexa.output(reverb, "smp").setNumChannels(2)
    plexa.input(reverb, "smp").setNumChannels(2)  # stereo in and out: the block fast path
    bus = plexa.input(reverb, "smp")

    for k in range(n):
        saw = module("SyModuleOscSawDSFBLIT")
        set(saw, "pitch", 55 * 2 ** (k * step / 12))
        set(saw, "volume", 0.5)
        ladder = module("SyModuleFltMoog1")
        set(ladder, "freq", 0.06)
        set(ladder, "q", 0.5)
        plexa.input(ladder, "smp").connect(saw, 0)
        bus.connect(ladder, 0).setLevel(1 / n)

    out = module("SyModuleOutFloatArray")
    plexa.input(out, "smp").connect(reverb, 0)
    out.reset()
    return out


if __name__ == "__main__":
    print(plexa.render(patch(), seconds=10, file=sys.argv[1] if len(sys.argv) > 1 else "b4_poly.wav"))
