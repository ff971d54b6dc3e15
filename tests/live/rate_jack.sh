#!/usr/bin/env bash
# plexa play against a device at another rate, under a JACK server of its own on the dummy
# driver (48000 Hz): a patch at 44100 Hz is refused with both rates named; --mixrate device
# plays it at the device's 48000 Hz (its modules made at that rate, whatever plexa.mixrate it
# asks for); a patch that sets no rate plays at the device's rate, not the plugin's 8000 Hz.
# Usage: rate_jack.sh PLEXA SOURCE_DIR
set -euo pipefail
plexa=$1 src=$2

if ! command -v jackd >/dev/null; then
  echo "SKIP: jackd (Debian package jackd2) is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="plexa-rate-$$-$RANDOM"
jackpid=""
cleanup() {
  [ -n "$jackpid" ] && kill "$jackpid" 2>/dev/null && wait "$jackpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/live/jack_server.sh"
start_jack "$work"

fail() { cat "$work/play.err"; echo "FAIL: $1"; exit 1; }

# A patch that says what rate its modules were made at (the oscillator is not the output).
tone() {  # tone FILE [RATE]: the patch, with plexa.mixrate(RATE) when given
  { [ -n "${2:-}" ] && echo "plexa.mixrate($2)"
    echo 'local osc = plexa.module("SyModuleOscSinePure", {pitch = 330, volume = 0.5})'
    echo 'local out = plexa.module("SyModuleOutFloatArray")'
    echo 'plexa.chain(osc, out)'
    echo 'io.stderr:write(string.format("modules at %d Hz\n", math.floor(osc:getMixRate())))'
    echo 'return out'; } >"$1"
}
tone "$work/at44100.lua" 44100
tone "$work/norate.lua"

# The example at 44100 Hz on the 48000 Hz server: both rates and the way out, status 1.
status=0
timeout 30 "$plexa" play "$src/examples/pad.lua" --device system --seconds 0.5 2>"$work/play.err" || status=$?
[ "$status" -eq 1 ] || fail "a play at the wrong rate gave status $status"
grep -q "^plexa: the device system (Jack) plays at 48000 Hz, the patch at 44100 Hz: .*--mixrate device" \
  "$work/play.err" || fail "the refusal did not name both rates"
echo "ok: a patch at 44100 Hz on a 48000 Hz device is refused naming both rates"

# --mixrate device: the example plays, at the device's rate.
status=0
timeout 30 "$plexa" play "$src/examples/pad.lua" --mixrate device --seconds 0.5 2>"$work/play.err" || status=$?
[ "$status" -eq 0 ] || fail "--mixrate device gave status $status"
grep -q "^plexa: playing at 48000 Hz, the rate of system (Jack)$" "$work/play.err" || fail "the device's rate was not said"
grep -q "plexa.mixrate(44100) is overridden" "$work/play.err" || fail "the override was not said"
grep -q "^plexa: played 24000 frames (0.500 s at 48000 Hz) on system (Jack" "$work/play.err" \
  || fail "--mixrate device did not play at 48000 Hz"

# Every module is made at the rate the play settles on: the device's, or --mixrate's.
for case in "at44100 --mixrate=device 48000" "at44100 --mixrate=48000 48000" "norate - 48000"; do
  read -r patch option want <<<"$case"
  args=(play "$work/$patch.lua" --device system --seconds 0.3)
  [ "$option" != - ] && args+=("${option%%=*}" "${option#*=}")
  status=0
  timeout 30 "$plexa" "${args[@]}" 2>"$work/play.err" || status=$?
  [ "$status" -eq 0 ] || fail "$patch.lua with $option gave status $status"
  grep -q "^modules at $want Hz$" "$work/play.err" || fail "$patch.lua with $option: the modules were not at $want Hz"
  grep -q "the plugin.s default" "$work/play.err" && fail "$patch.lua with $option: warned of the 8000 Hz default"
  grep -q "at $want Hz) on system (Jack" "$work/play.err" || fail "$patch.lua with $option did not play at $want Hz"
done
echo "ok: --mixrate device, --mixrate 48000 and a patch without a rate play at the device's 48000 Hz"

# Bad values for --mixrate are usage errors.
for bad in 44.1k 500 devices; do
  status=0
  "$plexa" play "$work/norate.lua" --mixrate "$bad" 2>"$work/play.err" || status=$?
  [ "$status" -eq 2 ] && grep -q -- "--mixrate needs 'device' or a whole sample rate" "$work/play.err" \
    || fail "--mixrate $bad gave status $status"
done
echo "ok: a bad --mixrate is refused"
