# start_pulse WORKDIR SINK: starts a PulseAudio server of this run's own with one null sink named
# SINK (48000 Hz, float32, stereo; its description, which is the device name plexa sees, is SINK
# as well) and only a private socket; sets pulsepid and waits until it answers. HOME, the runtime
# and state paths and PULSE_SERVER all point into WORKDIR, so the machine's own sound set-up (and
# other test runs) are neither used nor touched. -n: none of the system's default modules.
# Sourced by the live tests.
start_pulse() {
  local work=$1 sink=$2
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_RUNTIME_PATH="$work/run/pulse"
  export PULSE_STATE_PATH="$work/state" PULSE_SERVER="unix:$work/run/socket"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH"
  chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=false --log-target=stderr \
    --load="module-null-sink sink_name=$sink sink_properties=device.description=$sink rate=48000 format=float32le channels=2" \
    --load="module-native-protocol-unix socket=$work/run/socket auth-anonymous=1" >"$work/pulse.log" 2>&1 &
  pulsepid=$!
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pulsepid" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: the PulseAudio server did not start:"
  cat "$work/pulse.log"
  exit 1
}
