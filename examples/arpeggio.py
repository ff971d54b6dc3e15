"""arpeggio.py: the patch of arpeggio.lua built in Python; both render the same bits.
  PYTHONPATH=build/python /usr/bin/python3 examples/arpeggio.py [out.wav]

A two-voice sawtooth arpeggio at 132 bpm (A minor, then G major, two bars) through a resonant
ladder low-pass whose cutoff opens exponentially over the phrase. Each voice's volume follows its
own envelope; every two beats the resonance changes between 0.6 and 0.3.
"""

import sys

import plexa


def patch():
    plexa.mixrate(48000)
    plexa.tempo(132)

    out = plexa.module("SyModuleOutFloatArray")
    ladder = plexa.module("SyModuleFltMoog1", freq=0.02, q=0.6)
    plexa.connect(ladder, 0, out, 0)

    def voice(i):
        saw = plexa.module("SyModuleOscSawDSFBLIT", volume=0)
        env = plexa.envelope(attack=0.005, decay=0.12, sustain=0.4, release=0.15, target=plexa.input(saw, "volume"))
        return {"output": saw, "pitch": plexa.input(saw, "pitch"), "gate": env}

    lead = plexa.instrument(voices=2, build=voice)
    lead.into(plexa.input(ladder, "smp"))

    # Sixteen eighth notes, each 0.4 beats long, at velocity 0.8.
    notes = ["A2", "C3", "E3", "A3", "G2", "B2", "D3", "G3"]
    plexa.score([(k * 0.5, lead, 0.4, notes[k % 8], 0.8) for k in range(16)], beats=True)

    plexa.ramp(plexa.input(ladder, "freq"), 0.12, plexa.beats(8), "exp")

    state = {"open": True}

    def resonance():
        state["open"] = not state["open"]
        plexa.input(ladder, "q").setResetValue(0.6 if state["open"] else 0.3)

    plexa.every(plexa.beats(2), resonance, plexa.beats(2), plexa.beats(8))

    out.reset()
    return out


if __name__ == "__main__":
    print(plexa.render(patch(), file=sys.argv[1] if len(sys.argv) > 1 else "arpeggio.wav"))
