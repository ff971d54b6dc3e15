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

# check_ctrl_c PLEXA PATCH DEVICE WHAT STOP_PATTERN: plays PATCH (a patch that would play for ever)
# on DEVICE, waits until the server holds its stream, sends Ctrl-C and requires a clean stop:
# status 130 (interrupted, as the shell expects), a stop line on stderr matching STOP_PATTERN, and the stream released. WHAT names where
# the play goes in the failure messages. Uses $work and sets playpid while the play runs, which the
# caller's clean-up kills.
check_ctrl_c() {
  local plexa=$1 patch=$2 device=$3 what=$4 pattern=$5 status=0
  "$plexa" play "$patch" --device "$device" 2>"$work/stop.err" &
  playpid=$!
  for _ in $(seq 100); do
    pactl list short sink-inputs 2>/dev/null | grep -q . && break
    sleep 0.1
  done
  pactl list short sink-inputs | grep -q . || { cat "$work/stop.err"; echo "FAIL: the play never reached $what"; exit 1; }
  kill -INT "$playpid"
  wait "$playpid" || status=$?
  playpid=""
  [ "$status" -eq 130 ] || { cat "$work/stop.err"; echo "FAIL: plexa play stopped by Ctrl-C exited with $status"; exit 1; }
  grep -q "$pattern" "$work/stop.err" || { cat "$work/stop.err"; echo "FAIL: the stop was not reported"; exit 1; }
  sleep 0.2
  if pactl list short sink-inputs | grep -q .; then echo "FAIL: the play's stream outlived it ($what)"; exit 1; fi
}
