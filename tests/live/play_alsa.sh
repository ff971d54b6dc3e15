#!/usr/bin/env bash
# plexa play through RtAudio's ALSA interface, for real and without a sound card. RtAudio's ALSA
# list holds the cards and "default"; with no card, "default" is the device, redefined in an ALSA
# configuration of this run's own (ALSA_CONFIG_PATH, in place of the system's, so nothing of the
# machine's set-up takes part) as the `file` plugin, which writes every sample the stream hands
# to ALSA into a raw file, in front of a PCM that keeps time. ALSA's own `null` PCM keeps none
# (it takes any amount at once), so the clock is the `pulse` PCM on the null sink of a
# PulseAudio server of the test's own. The stream is float32 at the patch's rate: the file must
# be, frame for frame, what `plexa render` of the same patch writes.
# Usage: play_alsa.sh PLEXA SOURCE_DIR PYTHON (Debian's, which has numpy)
set -euo pipefail
plexa=$1 src=$2 python=$3
seconds=${PLAY_SECONDS:-3}

for tool in pulseaudio pactl; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool (Debian packages pulseaudio, pulseaudio-utils) is not installed" >&2
    exit 77
  fi
done
if ! ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1; then
  echo "SKIP: ALSA's pulse PCM (Debian package libasound2-plugins) is not installed" >&2
  exit 77
fi

# Under the address sanitizer: libpulse's own leaks are not plexa's (see the file).
export LSAN_OPTIONS="suppressions=$src/tests/live/lsan_pulse.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
sink="plexa-alsa-$$-$RANDOM"
export JACK_DEFAULT_SERVER="$sink-none"   # no JACK server answers: JACK cannot be picked
pulsepid=""; playpid=""
cleanup() {
  [ -n "$playpid" ] && kill "$playpid" 2>/dev/null || true
  [ -n "$pulsepid" ] && kill "$pulsepid" 2>/dev/null && wait "$pulsepid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/live/pulse_server.sh"
start_pulse "$work" "$sink"
export ALSA_CONFIG_PATH="$work/asound.conf"
cat >"$ALSA_CONFIG_PATH" <<CONF
pcm.!default {
  type file
  slave.pcm "clock"
  file "$work/played.raw"
  format "raw"
}
pcm.clock {
  type pulse
  device "$sink"
}
ctl.!default {
  type pulse
}
CONF

export VOICES=16
"$plexa" render "$src/bench/b4_poly.lua" --seconds "$seconds" -o - >"$work/rendered.raw" 2>/dev/null

status=0
"$plexa" play "$src/bench/b4_poly.lua" --seconds "$seconds" --device default --buffer 256 --latency 32 \
  2>"$work/play.err" || status=$?
cat "$work/play.err" >&2
[ "$status" -eq 0 ] || { echo "FAIL: plexa play exited with $status"; exit 1; }
grep -q "on default (ALSA, 256-frame buffers); 0 underruns" "$work/play.err" \
  || { echo "FAIL: plexa play did not play on ALSA's default device without underruns"; exit 1; }
[ -s "$work/played.raw" ] || { echo "FAIL: ALSA's file PCM received nothing"; exit 1; }
# The file holds the stream from its first frame: nothing before it can be missed.
"$python" "$src/tests/live/compare_capture.py" "$work/played.raw" "$work/rendered.raw" $((seconds * 48000)) 0 \
  | tee "$work/compare.out"
grep -q "from render frame 0 on" "$work/compare.out" || { echo "FAIL: the file misses the play's first frames"; exit 1; }

# Ctrl-C ends a patch that would play for ever: a clean stop, status 130, the stream released.
check_ctrl_c "$plexa" "$src/bench/b4_poly.lua" default "ALSA" "on default (ALSA, .*, stopped; "
echo "ok: ALSA plays what plexa render writes; Ctrl-C stops cleanly"
