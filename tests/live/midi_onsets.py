"""Checks the notes of a live MIDI play in the audio a capture client received.

The play's stderr has a line "note 60 at SECONDS" for every note-on its handler ran (at the
frame the render had reached). The patch is silent between notes (each note is released long
before the next), so a note's onset in the capture is the first frame that is not silence after
a stretch of it. Every onset must be at its handler's frame plus one offset, the same for all
notes (the capture client started before the play); and the onsets must keep the sender's
period: each within the render's lead of a grid of that period. A message is taken between two
buffers, at the frame the render has reached; the render works up to the lead ahead of the
device and, on a busy machine, catches up in bursts, so that frame can fall anywhere within it.
Usage: midi_onsets.py PLAY_STDERR CAPTURED.raw PERIOD_FRAMES LEAD_FRAMES
"""
import sys

import numpy as np

log, captured, period, lead = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rate = 48000
handled = [round(float(l.split()[3]) * rate) for l in open(log) if l.startswith("note 60 at ")]
left = np.fromfile(captured, dtype=np.float32).reshape(-1, 2)[:, 0]
sounding = np.flatnonzero(left != 0)
if len(sounding) == 0:
    sys.exit("FAIL: the capture client received only silence")
quiet = period // 4  # far less than the silence between two notes, far more than a zero crossing
onsets = [int(sounding[0])] + [int(b) for a, b in zip(sounding, sounding[1:]) if b - a > quiet]
if len(handled) < 4 or len(onsets) != len(handled):
    sys.exit(f"FAIL: {len(handled)} notes ran, {len(onsets)} were heard in the capture")
offsets = {o - h for o, h in zip(onsets, handled)}
if len(offsets) != 1:
    sys.exit(f"FAIL: the notes sound at other frames than their handlers ran at: {onsets} for {handled}")
residual = np.array(onsets) - period * np.arange(len(onsets))
spread = np.abs(residual - np.median(residual))
if spread.max() > lead:
    sys.exit(f"FAIL: the onsets {onsets} stray from a {period}-frame grid by up to {spread.max()} frames, "
             f"more than the render's lead ({lead})")
print(f"ok: {len(onsets)} notes heard at the frames they ran at, within {int(spread.max())} frames of the "
      f"sender's grid")
