"""Compares what a JACK client captured from `plexa play` with `plexa render` of the same patch.

The capture starts with silence (before the play's ports were connected) and may miss the first
frames the play sent; from the first frame it heard on, it must be the render, frame for frame,
up to the end of the play, and hold every frame the play sent after its start offset.
Usage: compare_capture.py CAPTURED.raw RENDERED.raw PLAYED_FRAMES
"""
import sys

import numpy as np

captured = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 2)
rendered = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 2)
played = int(sys.argv[3])
if len(rendered) != played:
    sys.exit(f"FAIL: the render holds {len(rendered)} frames, not {played}")

heard = np.flatnonzero(np.any(captured != 0, axis=1))
if len(heard) == 0:
    sys.exit("FAIL: the capture client received only silence")
first = heard[0]
# Where in the render the capture starts: the one offset at which a window of it matches exactly.
window = 512
probe = captured[first:first + window]
starts = [k for k in range(0, played - window) if np.array_equal(rendered[k:k + window], probe)]
if len(starts) != 1:
    sys.exit(f"FAIL: the captured audio matches the render at {len(starts)} offsets, not exactly one")
offset = starts[0]
length = played - offset
got = captured[first:first + length]
if len(got) < length:
    sys.exit(f"FAIL: the capture ends {length - len(got)} frames before the play did")
diff = np.flatnonzero(np.any(got != rendered[offset:], axis=1))
if len(diff):
    k = diff[0]
    sys.exit(f"FAIL: {len(diff)} frames differ; the first at render frame {offset + k}: "
             f"captured {got[k].tolist()}, rendered {rendered[offset + k].tolist()}")
after = captured[first + length:]
if np.any(after != 0):
    sys.exit("FAIL: the capture holds sound after the play's last frame")
print(f"ok: {length} frames identical to the render from its frame {offset} on")
