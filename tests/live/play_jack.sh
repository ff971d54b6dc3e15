#!/usr/bin/env bash
# plexa play under a JACK server of its own on the dummy driver (48000 Hz, 256-frame periods):
# B4 with 16 voices plays for PLAY_SECONDS (4 s: long enough for the render to settle into its
# pace, short for CI) without an underrun, and what the capture client received is, frame for
# frame after the moment it was connected, what `plexa render` of the same patch writes.
# Usage: play_jack.sh PLEXA JACK_CAPTURE SOURCE_DIR PYTHON (Debian's, which has numpy)
set -euo pipefail
plexa=$1 capture=$2 src=$3 python=$4
seconds=${PLAY_SECONDS:-4}

if ! command -v jackd >/dev/null; then
  echo "SKIP: jackd (Debian package jackd2) is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
# A server name of this run's own: tests running at the same time cannot meet.
export JACK_DEFAULT_SERVER="plexa-test-$$-$RANDOM"
jackpid=""; cappid=""
cleanup() {
  [ -n "$cappid" ] && kill "$cappid" 2>/dev/null || true
  [ -n "$jackpid" ] && kill "$jackpid" 2>/dev/null && wait "$jackpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/live/jack_server.sh"
start_jack "$work"

export VOICES=16
"$plexa" render "$src/bench/b4_poly.lua" --seconds "$seconds" -o - >"$work/rendered.raw"

"$capture" plexacap "$work/captured.raw" $((seconds + 10)) 2>"$work/capture.err" &
cappid=$!
for _ in $(seq 100); do
  jack_lsp 2>/dev/null | grep -q '^plexacap:in_2$' && break
  sleep 0.1
done
# 32 buffers (171 ms) of lead: a shared CI machine may leave the render thread unscheduled for
# far longer than 4 buffers, which says nothing about how fast it renders.
status=0
"$plexa" play "$src/bench/b4_poly.lua" --seconds "$seconds" --device plexacap --buffer 256 --latency 32 \
  2>"$work/play.err" || status=$?
cat "$work/play.err" >&2
[ "$status" -eq 0 ] || { echo "FAIL: plexa play exited with $status"; exit 1; }
grep -q "on plexacap (Jack, 256-frame buffers); 0 underruns" "$work/play.err" \
  || { echo "FAIL: plexa play did not play on plexacap without underruns"; exit 1; }
sleep 0.3
kill "$cappid"; wait "$cappid" || { cat "$work/capture.err"; echo "FAIL: the capture client failed"; exit 1; }
cappid=""
cat "$work/capture.err" >&2
xruns=$(sed -n 's/^jack_capture: \([0-9]*\) server xruns.*/\1/p' "$work/capture.err")
"$python" "$src/tests/live/compare_capture.py" "$work/captured.raw" "$work/rendered.raw" $((seconds * 48000)) "${xruns:-0}"

# Ctrl-C ends a patch that would play for ever: a clean stop, the device released, and the status of
# a program Ctrl-C interrupted (130).
"$plexa" play "$src/bench/b4_poly.lua" --device system 2>"$work/stop.err" &
playpid=$!
# Signalled once it plays (its ports are up), not after a fixed time: under the sanitizers on a
# loaded machine building the patch alone may take longer than a second.
for _ in $(seq 300); do
  jack_lsp 2>/dev/null | grep -q '^plexa:' && break
  sleep 0.1
done
sleep 0.5
kill -INT "$playpid"
status=0; wait "$playpid" || status=$?
[ "$status" -eq 130 ] || { cat "$work/stop.err"; echo "FAIL: plexa play stopped by Ctrl-C exited with $status"; exit 1; }
grep -q ", stopped; " "$work/stop.err" || { cat "$work/stop.err"; echo "FAIL: the stop was not reported"; exit 1; }
if jack_lsp 2>/dev/null | grep -q '^plexa:'; then echo "FAIL: plexa's ports outlived the play"; exit 1; fi

# Live MIDI in: jack_midiseq sends note 60 every 24000 frames (0.5 s) into plexa's MIDI input;
# each note-on runs at the frame the render has reached when it takes it, between two buffers.
# A capture client records what plexa plays: every note must sound in the audio exactly at the
# frame its handler ran at (one offset, the capture's, for all of them), and the onsets must sit
# on the sender's 0.5 s grid within the render's lead (the default 4 buffers of 256 frames).
"$capture" plexamidi "$work/midi.raw" 12 2>"$work/midicap.err" &
cappid=$!
for _ in $(seq 100); do
  jack_lsp 2>/dev/null | grep -q '^plexamidi:in_2$' && break
  sleep 0.1
done
jack_midiseq seq 24000 0 60 12000 >/dev/null 2>&1 &
seqpid=$!
sleep 0.5
status=0
"$plexa" play "$src/tests/live/midi_keys.lua" --seconds 3 --midi-in seq --device plexamidi 2>"$work/midi.err" \
  || status=$?
kill "$seqpid"
sleep 0.3
kill "$cappid"; wait "$cappid" || { cat "$work/midicap.err"; echo "FAIL: the capture client failed"; exit 1; }
cappid=""
# 3 s is 562.5 buffers: the last one is short, which is the end of the play, not an underrun.
[ "$status" -eq 0 ] && grep -q "MIDI in from seq:out" "$work/midi.err" && grep -q "; 0 underruns;" "$work/midi.err" \
  || { cat "$work/midi.err"; echo "FAIL: plexa play with MIDI in gave status $status"; exit 1; }
"$python" "$src/tests/live/midi_onsets.py" "$work/midi.err" "$work/midi.raw" 24000 1024 || { cat "$work/midi.err"; exit 1; }

# A device that is not there: a clear message naming it, status 1.
status=0
"$plexa" play "$src/bench/b4_poly.lua" --device no-such-device --seconds 1 2>"$work/none.err" || status=$?
[ "$status" -eq 1 ] && grep -q "no audio output device named like 'no-such-device'" "$work/none.err" \
  || { cat "$work/none.err"; echo "FAIL: a missing device gave status $status"; exit 1; }
echo "ok: Ctrl-C stops cleanly, a missing device is named"

