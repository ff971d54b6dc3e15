"""b2_voice.py: B2 built in Python, the twin of b2_voice.lua. A band-limited sawtooth at 110 Hz into a
resonant four-pole ladder low-pass (cutoff about 1000 Hz, resonance about half), at 48000 Hz.
  PYTHONPATH=build/python python3 bench/b2_voice.py [out.wav]"""

import sys

import plexa


def module(cls):
    m = plexa.new(cls)
    m.init()
    return m


def patch():
    plexa.mixrate(48000)
    saw = module("SyModuleOscSawDSFBLIT")
    plexa.input(saw, "pitch").setResetValue(110)
    plexa.input(saw, "volume").setResetValue(0.5)

    ladder = module("SyModuleFltMoog1")
    plexa.input(ladder, "freq").setResetValue(0.05)  # a fraction of the usable band
    plexa.input(ladder, "q").setResetValue(0.5)
    plexa.input(ladder, "smp").connect(saw, 0)

    out = module("SyModuleOutFloatArray")
    plexa.input(out, "smp").connect(ladder, 0)
    out.reset()
    return out


if __name__ == "__main__":
    print(plexa.render(patch(), seconds=10, file=sys.argv[1] if len(sys.argv) > 1 else "b2_voice.wav"))
