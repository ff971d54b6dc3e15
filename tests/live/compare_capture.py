"""Compares what a JACK client captured from `plexa play` with `plexa render` of the same patch.

The capture starts with silence (before the play's ports were connected) and may miss the first
frames the play sent. From the first frame it heard on, it must be the render frame for frame,
up to the end of the play. A cycle the server itself could not finish (an xrun, which a busy
machine causes in a server that is not real-time) may drop or repeat a period of every client;
so the capture may break into pieces at the server's xruns only, each piece still exactly a
stretch of the render. Without a server xrun it is one piece holding all the play sent after
its start offset.
Usage: compare_capture.py CAPTURED.raw RENDERED.raw PLAYED_FRAMES SERVER_XRUNS
"""
import sys

import numpy as np

captured = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 2)
rendered = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 2)
played = int(sys.argv[3])
xruns = int(sys.argv[4])
if len(rendered) != played:
    sys.exit(f"FAIL: the render holds {len(rendered)} frames, not {played}")

heard = np.flatnonzero(np.any(captured != 0, axis=1))
if len(heard) == 0:
    sys.exit("FAIL: the capture client received only silence")
last = heard[-1] + 1
window = 64


def offset_of(at):
    """The one render frame from which the capture at `at` matches for a window, else None."""
    probe = captured[at:at + window]
    candidates = np.flatnonzero(np.all(rendered[:played - len(probe) + 1] == probe[0], axis=1))
    found = [k for k in candidates if np.array_equal(rendered[k:k + len(probe)], probe)]
    return found[0] if len(found) == 1 else None


pieces = []  # (capture frame, render frame, length)
at = heard[0]
while at < last:
    if not np.any(captured[at] != 0):
        at += 1  # a dropped period arrives as silence
        continue
    offset = offset_of(at)
    if offset is None:
        sys.exit(f"FAIL: captured frame {at} ({captured[at].tolist()}) starts no stretch of the render")
    n = min(last - at, played - offset)
    same = np.all(captured[at:at + n] == rendered[offset:offset + n], axis=1)
    length = n if same.all() else int(np.argmin(same))
    pieces.append((at, offset, length))
    at += length

if xruns == 0:
    if len(pieces) != 1:
        sys.exit(f"FAIL: without a server xrun the capture breaks into {len(pieces)} pieces: {pieces[:5]}")
    at, offset, length = pieces[0]
    if offset + length != played:
        sys.exit(f"FAIL: the capture ends at render frame {offset + length}, the play sent {played}")
elif len(pieces) > 2 * xruns + 1:
    sys.exit(f"FAIL: {len(pieces)} pieces for {xruns} server xruns: {pieces[:5]}")
if np.any(captured[last:] != 0):
    sys.exit("FAIL: the capture holds sound after the play's last frame")
total = sum(p[2] for p in pieces)
print(f"ok: {total} captured frames are the render's, in {len(pieces)} piece(s) "
      f"({xruns} server xruns), from render frame {pieces[0][1]} on")
