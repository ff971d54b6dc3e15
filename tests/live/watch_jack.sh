#!/usr/bin/env bash
# plexa play --watch under a JACK server of its own on the dummy driver, with a capture client:
# a sine patch plays; saving a version at another pitch (by rename, as editors do) crossfades to
# it; a version with a syntax error and one that returns no output module are refused with the
# error and the sine plays on; the file vanishes and comes back at a third pitch, another
# crossfade. The capture must be, frame for frame, the versions as `plexa render` writes them,
# joined by crossfades that the checker computes on its own; the object counts after each
# switch are the same and at the end they are back where they started.
# Then, without a capture: a save while a long crossfade runs is taken once it is over; a patch
# whose events end falls silent and waits; a version at another mix rate is refused; a version
# whose event fails after an immediate switch (--fade 0) stops with the error and waits; Ctrl-C
# ends it all with status 130.
# Usage: watch_jack.sh PLEXA JACK_CAPTURE SOURCE_DIR PYTHON (Debian's, which has numpy)
set -euo pipefail
plexa=$1 capture=$2 src=$3 python=$4
seconds=4
played=$((seconds * 48000))

if ! command -v jackd >/dev/null; then
  echo "SKIP: jackd (Debian package jackd2) is not installed" >&2
  exit 77
fi
. "$src/tests/live/watch_tone.sh"

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="plexa-watch-$$-$RANDOM"
jackpid=""; cappid=""; playpid=""
cleanup() {
  [ -n "$playpid" ] && kill "$playpid" 2>/dev/null || true
  [ -n "$cappid" ] && kill "$cappid" 2>/dev/null || true
  [ -n "$jackpid" ] && kill "$jackpid" 2>/dev/null && wait "$jackpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/live/jack_server.sh"
start_jack "$work"

for pitch in 440 660 550; do
  tone "$pitch" "$work/v$pitch.lua"
  "$plexa" render "$work/v$pitch.lua" --seconds "$seconds" -o - >"$work/v$pitch.raw"
done

"$capture" plexacap "$work/captured.raw" $((seconds + 10)) 2>"$work/capture.err" &
cappid=$!
# A loaded machine (the sanitizer build beside other work) may take many seconds to register it.
registered=0
for _ in $(seq 300); do
  jack_lsp 2>/dev/null | grep -q '^plexacap:in_2$' && { registered=1; break; }
  sleep 0.1
done
[ "$registered" = 1 ] || { cat "$work/capture.err"; echo "FAIL: the capture client did not register within 30 s"; exit 1; }

patch="$work/live/tone.lua"
mkdir "$work/live"
tone 440 "$patch"
PLEXA_OBJECT_REPORT=1 "$plexa" play --watch "$patch" --seconds "$seconds" --device plexacap --buffer 256 \
  --latency 32 2>"$work/play.err" &
playpid=$!
# Each step waits for the play to have said what the one before did: a loaded machine may
# build a version late, but never out of order.
said() {  # said COUNT TEXT: waits until the play has said TEXT COUNT times
  for _ in $(seq 100); do
    [ "$(grep -c -- "$2" "$work/play.err" || true)" -ge "$1" ] && return 0
    sleep 0.05
  done
  cat "$work/play.err"; echo "FAIL: the play did not say '$2' ($1 times)"; exit 1
}
said 1 "watching $patch"
sleep 0.8
tone 660 "$work/live/.tone.lua.new" && mv "$work/live/.tone.lua.new" "$patch"   # a save by rename
said 1 "rebuilt: crossfading"
sleep 0.4
printf 'plexa.mixrate(48000)\nlocal x = = 1\n' >"$patch"                        # a save in place
said 1 "is not replaced"
sleep 0.3
echo 'return 42' >"$patch"
said 2 "is not replaced"
sleep 0.3
rm "$patch"
said 1 "is gone"
tone 550 "$patch"
said 2 "rebuilt: crossfading"
status=0; wait "$playpid" || status=$?
playpid=""
cat "$work/play.err" >&2
[ "$status" -eq 0 ] || { echo "FAIL: plexa play --watch exited with $status"; exit 1; }
grep -q "; 0 underruns;" "$work/play.err" || echo "note: the play had underruns (a busy machine); the capture decides"
grep -q "^plexa: $patch:2: unexpected symbol near '='$" "$work/play.err" \
  || { echo "FAIL: the syntax error was not told with its file and line"; exit 1; }
grep -q "^plexa: $patch must return its SyModuleOutFloatArray (it returned 42)$" "$work/play.err" \
  || { echo "FAIL: the version without an output module was not told"; exit 1; }

# Objects: the same after every switch (the old patch deleted, nothing gathering), and at the
# end exactly what there was before the script ran.
"$python" - "$work/play.err" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
playing = re.findall(r"objects while playing: plugin object_counter \d+ -> (\d+), host live objects \d+ -> (\d+)", text)
end = re.search(r"objects: plugin object_counter (\d+) -> (\d+), host live objects (\d+) -> (\d+)", text)
if len(playing) != 3 or len(set(playing)) != 1:
    sys.exit(f"FAIL: the objects while playing, first and after each switch: {playing}")
if end is None or end.group(1) != end.group(2) or end.group(3) != end.group(4):
    sys.exit(f"FAIL: objects left at the end: {end and end.group(0)}")
print(f"ok: {playing[0][0]} plugin and {playing[0][1]} host objects after each switch, all gone at the end")
PY

sleep 0.3
kill "$cappid"; wait "$cappid" || { cat "$work/capture.err"; echo "FAIL: the capture client failed"; exit 1; }
cappid=""
cat "$work/capture.err" >&2
xruns=$(sed -n 's/^jack_capture: \([0-9]*\) server xruns.*/\1/p' "$work/capture.err")
"$python" "$src/tests/live/watch_expected.py" "$work/play.err" "$played" "$work/expected.raw" \
  "$work/v440.raw" "$work/v660.raw" "$work/v550.raw"
"$python" "$src/tests/live/compare_capture.py" "$work/captured.raw" "$work/expected.raw" "$played" "${xruns:-0}"

# A patch that ends, then one that fails in an event, then Ctrl-C.
ends="$work/live/ends.lua"
cat >"$ends" <<'LUA'
plexa.mixrate(48000)
local osc = plexa.module("SyModuleOscSinePure", {pitch = 330, volume = 0.5})
local out = plexa.module("SyModuleOutFloatArray")
plexa.chain(osc, out)
plexa.tail(0.1)
plexa.at(0.2, function() plexa.input(osc, "volume"):setResetValue(0) end)
return out
LUA
: >"$work/play.err"
"$plexa" play --watch "$ends" --device system --fade 0 2>"$work/play.err" &
playpid=$!
said 1 "$ends has played to its end: silence until the next save"
sed 's/plexa.mixrate(48000)/plexa.mixrate(44100)/' "$ends" >"$work/live/.ends.new" && mv "$work/live/.ends.new" "$ends"
said 1 "$ends: the new version renders at 44100 Hz, but the device plays at 48000 Hz: keep plexa.mixrate(48000)"
cat >"$work/live/.ends.new" <<'LUA'
plexa.mixrate(48000)
local osc = plexa.module("SyModuleOscSinePure", {pitch = 330, volume = 0.5})
local out = plexa.module("SyModuleOutFloatArray")
plexa.chain(osc, out)
plexa.at(0.1, function() error("no such note") end)
return out
LUA
mv "$work/live/.ends.new" "$ends"
said 1 "the patch stopped with that error"
kill -INT "$playpid"
status=0; wait "$playpid" || status=$?
playpid=""
cat "$work/play.err" >&2
[ "$status" -eq 130 ] || { echo "FAIL: plexa play --watch stopped by Ctrl-C exited with $status"; exit 1; }
grep -q "^plexa: $ends:5: no such note (in the event at 0.1 s, frame 4800, scheduled at $ends:5)$" "$work/play.err" \
  || { echo "FAIL: the event's error was not told with its file and line"; exit 1; }
grep -q ", stopped; " "$work/play.err" || { echo "FAIL: the stop was not reported"; exit 1; }
echo "ok: an ended patch and a failed one wait for the next save; Ctrl-C stops with status 130"

# A save during a crossfade of one second: the second switch comes after the first has finished.
: >"$work/play.err"
tone 440 "$patch"
"$plexa" play --watch "$patch" --device system --fade 1000 --seconds 6 2>"$work/play.err" &
playpid=$!
said 1 "watching $patch"
tone 660 "$patch"
said 1 "rebuilt: crossfading"
tone 550 "$patch"
said 2 "rebuilt: crossfading"
kill -INT "$playpid"
status=0; wait "$playpid" || status=$?
playpid=""
cat "$work/play.err" >&2
[ "$status" -eq 130 ] || { echo "FAIL: plexa play --watch --fade 1000 exited with $status"; exit 1; }
"$python" - "$work/play.err" <<'PY'
import re, sys
switches = [(int(a), int(b)) for a, b in re.findall(r"crossfading to it from frame (\d+) over (\d+) frames", open(sys.argv[1]).read())]
if len(switches) != 2 or switches[0][1] != 48000 or switches[1][0] < switches[0][0] + 48000:
    sys.exit(f"FAIL: a save during the crossfade switched at {switches}, not after the first fade's 48000 frames")
print(f"ok: the save during the crossfade switched at frame {switches[1][0]}, after the first fade ended")
PY
