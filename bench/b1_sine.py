"""b1_sine.py: B1 built in Python, the twin of b1_sine.lua (the same patch renders the same bits).
One sine oscillator, 440 Hz, amplitude 0.5, into both channels at 48000 Hz.
  PYTHONPATH=build/python python3 bench/b1_sine.py [out.wav]"""

import sys

import plexa


def patch():
    plexa.mixrate(48000)
    osc = plexa.new("SyModuleOscSinePure")
    osc.init()
    plexa.input(osc, "pitch").setResetValue(440)
    plexa.input(osc, "volume").setResetValue(0.5)
    out = plexa.new("SyModuleOutFloatArray")
    out.init()
    plexa.input(out, "smp").connect(osc, 0)
    out.reset()
    return out


if __name__ == "__main__":
    print(plexa.render(patch(), seconds=10, file=sys.argv[1] if len(sys.argv) > 1 else "b1_sine.wav"))
