"""What `plexa play --watch` must have sent, from offline renders of each version of the patch.

The play starts with the first version; at each switch frame s (told on the play's stderr as
"rebuilt: crossfading to it from frame S over F frames") the next version starts at its own
frame 0 and the two are crossfaded over F frames: at frame k of the fade the new version has
weight (k + 1/2) / F, the old one the rest, each output sample rounded to float32 once. After
the fade only the new version sounds, and a save that was refused changes nothing.
Usage: watch_expected.py PLAY_STDERR PLAYED_FRAMES OUT.raw VERSION1.raw VERSION2.raw ...
"""
import re
import sys

import numpy as np

log, played, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
versions = [np.fromfile(p, dtype=np.float32).reshape(-1, 2) for p in sys.argv[4:]]
switches = [(int(m.group(1)), int(m.group(2))) for m in
            re.finditer(r"rebuilt: crossfading to it from frame (\d+) over (\d+) frames", open(log).read())]
if len(switches) != len(versions) - 1:
    sys.exit(f"FAIL: {len(switches)} switches for {len(versions)} versions: {switches}")

starts = [0] + [at for at, _ in switches]  # where each version starts to sound
fades = [0] + [fade for _, fade in switches]
ends = starts[1:] + [played]
for v in range(1, len(starts)):
    if starts[v] < starts[v - 1] + fades[v - 1]:
        sys.exit(f"FAIL: the switch at frame {starts[v]} comes while the fade before it still runs")

expected = np.zeros((played, 2), dtype=np.float32)
for v, version in enumerate(versions):
    solo = starts[v] + fades[v]
    if solo < ends[v]:
        expected[solo:ends[v]] = version[solo - starts[v]:ends[v] - starts[v]]
    if v > 0:
        at, fade = starts[v], fades[v]
        n = min(fade, played - at)
        w = ((np.arange(n, dtype=np.float64) + 0.5) / fade)[:, None]
        old = versions[v - 1][at - starts[v - 1]:at - starts[v - 1] + n].astype(np.float64)
        new = version[:n].astype(np.float64)
        expected[at:at + n] = (old * (1 - w) + new * w).astype(np.float32)
expected.tofile(out)
print(f"ok: the play sends {played} frames, switching at frames {starts[1:]} over {fades[1:]} frames")
