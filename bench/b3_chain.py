"""b3_chain.py: B3 built in Python, the twin of b3_chain.lua. A 220 Hz square into a biquad low-pass
(2000 Hz, Q about 0.7), a 250 ms delay with feedback 0.5 mixed 50 % wet and a stereo reverb, at
48000 Hz.
  PYTHONPATH=build/python python3 bench/b3_chain.py [out.wav]"""

import sys

import plexa


def module(cls):
    m = plexa.new(cls)
    m.init()
    return m


def set(m, name, v):
    plexa.input(m, name).setResetValue(v)


def patch():
    plexa.mixrate(48000)
    square = module("SyModuleOscPulsePure")
    set(square, "pitch", 220)
    set(square, "volume", 0.5)
    set(square, "pulsewidth", 0.5)

    lowpass = module("SyModuleFltBiquadRBJ")
    set(lowpass, "type", 0)  # low-pass
    set(lowpass, "freq", 2000 / 12000)  # 1 is a quarter of the mix rate
    set(lowpass, "q", 0.7)
    plexa.input(lowpass, "smp").connect(square, 0)

    delay = module("SyModuleDlySimple")
    set(delay, "millisec", 250)
    set(delay, "feedback", 0.5)
    set(delay, "amount", 0.5)
    plexa.input(delay, "smp").connect(lowpass, 0)

    reverb = module("SyModuleRevFreeverb")
    set(reverb, "roomsize", 0.89)
    set(reverb, "damp", 0.85)
    set(reverb, "wet", 0.3)
    set(reverb, "dry", 0.8)
    set(reverb, "width", 0.8)
    plexa.output(reverb, "smp").setNumChannels(2)
    plexa.input(reverb, "smp").setNumChannels(2)  # stereo in and out: the block fast path
    plexa.input(reverb, "smp").connect(delay, 0)

    out = module("SyModuleOutFloatArray")
    plexa.input(out, "smp").connect(reverb, 0)
    out.setLevel(0.5)
    out.reset()
    return out


if __name__ == "__main__":
    print(plexa.render(patch(), seconds=10, file=sys.argv[1] if len(sys.argv) > 1 else "b3_chain.wav"))
