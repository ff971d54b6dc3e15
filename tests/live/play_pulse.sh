#!/usr/bin/env bash
# plexa play through PulseAudio, for real and without a sound card: a server of this run's own
# with a null sink, whose monitor parec records as raw float32 at 48000 Hz. The sink, the stream
# and the record are all float32 at the patch's rate, so the server neither converts nor
# resamples: what parec received must be, frame for frame after the moment it started hearing,
# what `plexa render` of the same patch writes. Then Ctrl-C stops a play cleanly and the server
# no longer holds its stream.
# Usage: play_pulse.sh PLEXA SOURCE_DIR PYTHON (Debian's, which has numpy)
set -euo pipefail
plexa=$1 src=$2 python=$3
seconds=${PLAY_SECONDS:-3}

for tool in pulseaudio parec pactl; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool (Debian packages pulseaudio, pulseaudio-utils) is not installed" >&2
    exit 77
  fi
done

# Under the address sanitizer: libpulse's own leaks are not plexa's (see the file).
export LSAN_OPTIONS="suppressions=$src/tests/live/lsan_pulse.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
sink="plexa-test-$$-$RANDOM"
# No JACK server answers under this name: the play must reach PulseAudio, not a JACK server
# that another test run may have started.
export JACK_DEFAULT_SERVER="$sink-none"
pulsepid=""; cappid=""; playpid=""
cleanup() {
  [ -n "$playpid" ] && kill "$playpid" 2>/dev/null || true
  [ -n "$cappid" ] && kill "$cappid" 2>/dev/null || true
  [ -n "$pulsepid" ] && kill "$pulsepid" 2>/dev/null && wait "$pulsepid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/live/pulse_server.sh"
start_pulse "$work" "$sink"

# plexa devices lists the server's sink under PulseAudio, and says nothing on standard error
# about the interfaces that are not there (no JACK server, no ALSA sequencer).
"$plexa" devices >"$work/devices.out" 2>"$work/devices.err" \
  || { cat "$work/devices.out" "$work/devices.err"; echo "FAIL: plexa devices failed"; exit 1; }
grep -q "^  Pulse  *$sink (2 channels, 48000 Hz preferred)" "$work/devices.out" \
  || { cat "$work/devices.out"; echo "FAIL: plexa devices did not list the sink $sink"; exit 1; }
[ ! -s "$work/devices.err" ] || { cat "$work/devices.err"; echo "FAIL: plexa devices wrote to standard error"; exit 1; }

export VOICES=16
"$plexa" render "$src/bench/b4_poly.lua" --seconds "$seconds" -o - >"$work/rendered.raw" 2>/dev/null

parec -d "$sink.monitor" --format=float32le --rate=48000 --channels=2 --raw --latency-msec=20 \
  >"$work/captured.raw" 2>"$work/capture.err" &
cappid=$!
for _ in $(seq 100); do
  pactl list short source-outputs 2>/dev/null | grep -q . && break
  sleep 0.1
done
status=0
"$plexa" play "$src/bench/b4_poly.lua" --seconds "$seconds" --device "$sink" --buffer 256 --latency 32 \
  2>"$work/play.err" || status=$?
cat "$work/play.err" >&2
[ "$status" -eq 0 ] || { echo "FAIL: plexa play exited with $status"; exit 1; }
grep -q "on $sink (Pulse, 256-frame buffers); 0 underruns" "$work/play.err" \
  || { echo "FAIL: plexa play did not play on $sink through PulseAudio without underruns"; exit 1; }
sleep 0.3
kill "$cappid"; wait "$cappid" 2>/dev/null || true
cappid=""
"$python" "$src/tests/live/compare_capture.py" "$work/captured.raw" "$work/rendered.raw" $((seconds * 48000)) 0

# A short lead (8 buffers, 43 ms) with a light patch: the server's own buffer must not outgrow
# the ring, or the callback runs ahead of the render and sends gaps of silence (hundreds of
# underruns in 2 s). A busy machine may cause a few real ones; the bound is far from both.
status=0
VOICES=4 "$plexa" play "$src/bench/b4_poly.lua" --seconds 2 --device "$sink" --buffer 256 --latency 8 \
  2>"$work/short.err" || status=$?
underruns=$(sed -n 's/.*; \([0-9]*\) underruns\{0,1\};.*/\1/p' "$work/short.err")
[ "$status" -eq 0 ] && [ -n "$underruns" ] && [ "$underruns" -lt 40 ] \
  || { cat "$work/short.err"; echo "FAIL: at --latency 8 the play had ${underruns:-?} underruns"; exit 1; }
echo "ok: $underruns underruns at --latency 8"

# Ctrl-C ends a patch that would play for ever: a clean stop, status 130, the stream released.
check_ctrl_c "$plexa" "$src/bench/b4_poly.lua" "$sink" "the server" ", stopped; "
echo "ok: PulseAudio plays what plexa render writes; Ctrl-C stops cleanly"
