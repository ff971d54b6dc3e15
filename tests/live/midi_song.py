"""Writes the MIDI file of the --midi test with mido, and the same notes as a Lua table for a
score, their times computed here from the ticks and the tempo map.

Format 1: track 0 holds the tempo map (120 bpm, then 90 bpm from beat 2, then 200 bpm from beat
5); track 1 the notes on channel 2 (one a note-on with velocity 0 as its note-off, two at once,
a repeated note), and notes on channel 5 the instrument must not play, a controller and a pitch
bend. Usage: midi_song.py OUT.mid OUT.lua
"""
import sys

import mido

TPQ = 480
tempo_map = [(0, 500000), (2 * TPQ, 666667), (5 * TPQ, 300000)]  # (tick, microseconds per quarter)
notes = [  # (start tick, end tick, note, velocity) on channel 2
    (0, 240, 57, 100),
    (480, 1200, 60, 64),
    (480, 960, 64, 127),
    (1500, 1700, 67, 90),
    (2400, 2500, 67, 30),
    (2600, 3000, 69, 110),
]


def seconds(tick):
    s, last_tick, tempo = 0.0, 0, 500000
    for t, us in tempo_map:
        if t > tick:
            break
        s += (t - last_tick) * tempo / (TPQ * 1e6)
        last_tick, tempo = t, us
    return s + (tick - last_tick) * tempo / (TPQ * 1e6)


def track(events):
    """Absolute-tick (tick, message) pairs as a track of delta times."""
    out, now = mido.MidiTrack(), 0
    for tick, msg in sorted(events, key=lambda e: e[0]):
        out.append(msg.copy(time=tick - now))
        now = tick
    return out


song = mido.MidiFile(type=1, ticks_per_beat=TPQ)
song.tracks.append(track([(t, mido.MetaMessage("set_tempo", tempo=us)) for t, us in tempo_map]))
events = []
for k, (on, off, note, vel) in enumerate(notes):
    events.append((on, mido.Message("note_on", channel=1, note=note, velocity=vel)))
    kind = mido.Message("note_on", channel=1, note=note, velocity=0) if k == 1 else \
        mido.Message("note_off", channel=1, note=note, velocity=40)
    events.append((off, kind))
events += [
    (100, mido.Message("note_on", channel=4, note=40, velocity=100)),
    (900, mido.Message("note_off", channel=4, note=40)),
    (300, mido.Message("control_change", channel=1, control=7, value=99)),
    (700, mido.Message("pitchwheel", channel=1, pitch=-4096)),
]
song.tracks.append(track(events))
song.save(sys.argv[1])

with open(sys.argv[2], "w") as f:
    f.write("return {\n")
    for on, off, note, vel in notes:
        f.write(f"  {{{seconds(on)!r}, {seconds(off) - seconds(on)!r}, {note}, {vel}}},\n")
    f.write("}\n")
