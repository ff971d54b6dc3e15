#!/usr/bin/env python3
"""Writes pluck.wav, the sample examples/saw_and_sample.lua plays: half a second of a plucked
string (Karplus-Strong at 220 Hz), mono, 16-bit, 44100 Hz. Deterministic: run it again and the
file comes out the same."""
import struct
import wave

RATE = 44100
FRAMES = RATE // 2
PERIOD = RATE // 220

state = 12345
def noise():
    global state
    state = (state * 1103515245 + 12345) & 0x7FFFFFFF
    return (state / 0x7FFFFFFF) * 2.0 - 1.0

line = [noise() for _ in range(PERIOD)]
samples = []
for n in range(FRAMES):
    k = n % PERIOD
    nxt = line[(k + 1) % PERIOD]
    value = line[k]
    line[k] = 0.996 * 0.5 * (value + nxt)   # the string's loss: averaging damps the highs
    samples.append(value * 0.8)

with wave.open("pluck.wav", "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(RATE)
    w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))
