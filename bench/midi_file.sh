#!/usr/bin/env bash
# What a MIDI file costs to play: files of N running-status notes on channel 2 (3 bytes a message,
# a tick apart at 32000 ticks per quarter note), rendered through tests/live/midi_patch.lua's
# three-voice instrument with `plexa render --midi FILE -o null`. Prints the peak resident memory
# and the wall time of each (/usr/bin/time -v), the medians of REPS runs.
# Usage: bench/midi_file.sh [build dir]      SIZES="200000 1000000" REPS=3 bench/midi_file.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sizes=${SIZES:-200000 1000000}
reps=${REPS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for n in $sizes; do
  python3 - "$n" "$work/notes.mid" <<'PY'
import struct, sys
n, out = int(sys.argv[1]), sys.argv[2]
body = bytearray([0, 0x91])
for k in range(n):
    if k:
        body.append(1)
    body += bytes([60 + k // 2 % 24, 100 if k % 2 == 0 else 0])
body += bytes([0, 0xff, 0x2f, 0])
open(out, "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 32000) + b"MTrk" + struct.pack(">I", len(body)) + body)
PY
  kb=(); secs=()
  for _ in $(seq "$reps"); do
    /usr/bin/time -v "$build/plexa" render tests/live/midi_patch.lua --midi "$work/notes.mid" -o null \
      >/dev/null 2>"$work/time"
    kb+=("$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time")")
    secs+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}' "$work/time")")
  done
  printf '%8d messages (%7d bytes)   peak RSS %8.1f MB   wall %7.2f s\n' "$n" "$(stat -c %s "$work/notes.mid")" \
    "$(echo "$(printf '%s\n' "${kb[@]}" | median) / 1024" | bc -l)" "$(printf '%s\n' "${secs[@]}" | median)"
done
