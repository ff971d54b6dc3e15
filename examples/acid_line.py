"""acid_line.py: the acid line of acid_line.lua built in Python; both render the same bits.
  PYTHONPATH=build/python /usr/bin/python3 examples/acid_line.py [out.wav]

A 16-step acid line on the 303-style filter, retriggered on every note. One voice: a band-limited
saw into the 303-style filter. Each note sets the saw's pitch, pulses the filter's trigger (its
envelope throws the cutoff up and lets it glide back down) and runs a short volume envelope, so
the rests are silent; accented steps play louder and longer. The pattern plays four times while
the filter's cutoff ramps open over two bars and closes again over the next two.
"""

import sys

import plexa


def patch():
    plexa.mixrate(44100)
    plexa.tempo(128)

    parts = {}

    def voice(i):
        saw = plexa.module("SyModuleOscSawDSFBLIT", volume=0)
        parts["filter"] = plexa.module("SyModuleFlt303", smp=saw, freq=0.15, q=0.85, envmod=1.2, envdecay=0.1)
        amp = plexa.envelope(attack=0.003, decay=0.12, sustain=0.7, release=0.02, target=(saw, "volume"))
        return {"output": parts["filter"], "pitch": (saw, "pitch"),
                "gate": [plexa.input(parts["filter"], "trigger"), amp]}

    acid = plexa.instrument(voices=1, build=voice)
    filter = parts["filter"]

    out = plexa.module("SyModuleOutFloatArray")
    acid.into(plexa.input(out, "smp"))
    out.setLevel(0.5)

    # note, accent (None: a rest)
    steps = [
        ("A1", True), ("A1",), ("A2",), None, ("A1",), ("C2", True), ("A1",), ("G1",),
        ("A1", True), None, ("E2",), ("A1",), ("D2", True), ("A1",), ("C2",), ("G2",),
    ]
    step = plexa.beats(1 / 4)  # sixteenth notes
    for bar in range(4):
        for i, s in enumerate(steps):
            if s:
                accent = len(s) > 1 and s[1]
                acid.note((bar * 16 + i) * step, step * (0.9 if accent else 0.5), s[0], 1 if accent else 0.6)

    plexa.ramp((filter, "freq"), 0.6, 32 * step)  # open over two bars
    plexa.at(32 * step, lambda: plexa.ramp((filter, "freq"), 0.15, 32 * step))  # and close
    return out


if __name__ == "__main__":
    print(plexa.render(patch(), file=sys.argv[1] if len(sys.argv) > 1 else "acid_line.wav"))
