#!/usr/bin/env bash
# plexa play stops whatever its Lua does, under a JACK server of its own on the dummy driver:
# Ctrl-C or a TERM during an event that never returns (and catches the error that stops it, in a
# loop) or during a top level that never ends stops the play cleanly and ends it with the
# signal's status; --seconds ends a play whose event never returns; and --watch refuses a version
# that does not finish building and a FIFO saved in the script's place, and plays on.
# Usage: stop_jack.sh PLEXA SOURCE_DIR
set -euo pipefail
plexa=$1 src=$2

if ! command -v jackd >/dev/null; then
  echo "SKIP: jackd (Debian package jackd2) is not installed" >&2
  exit 77
fi

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="plexa-stop-$$-$RANDOM"
jackpid=""; playpid=""
cleanup() {
  [ -n "$playpid" ] && kill -KILL "$playpid" 2>/dev/null || true
  [ -n "$jackpid" ] && kill "$jackpid" 2>/dev/null && wait "$jackpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$src/tests/live/jack_server.sh"
start_jack "$work"

tone='plexa.mixrate(48000)
local osc = plexa.module("SyModuleOscSinePure", {pitch = 330, volume = 0.5})
local out = plexa.module("SyModuleOutFloatArray")
plexa.chain(osc, out)'
printf '%s\nplexa.at(0.3, function() while true do pcall(function() while true do end end) end end)\nreturn out\n' \
  "$tone" >"$work/hang.lua"
printf '%s\nwhile true do end\n' "$tone" >"$work/top.lua"
printf '%s\nreturn out\n' "$tone" >"$work/tone.lua"

# ends WHAT SECONDS STATUS: waits up to SECONDS for the play to end, which must be with STATUS.
ends() {
  local what=$1 limit=$2 want=$3 status=0
  for _ in $(seq $((limit * 10))); do kill -0 "$playpid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$playpid" 2>/dev/null; then
    cat "$work/play.err"; echo "FAIL: $what: the play was still running after $limit s"; exit 1
  fi
  wait "$playpid" || status=$?
  playpid=""
  [ "$status" -eq "$want" ] || { cat "$work/play.err"; echo "FAIL: $what: status $status, not $want"; exit 1; }
}

# A clean stop of a top level takes no time: within 2 s it is the interrupt's, not the 3 s after
# which plexa ends a play whatever it does. An event's stop is told in the play's summary.
for case in "INT 130 hang 5" "TERM 143 hang 5" "INT 130 top 2"; do
  read -r signal status patch limit <<<"$case"
  "$plexa" play "$work/$patch.lua" --device system 2>"$work/play.err" &
  playpid=$!
  sleep 1
  kill -"$signal" "$playpid" 2>/dev/null || { cat "$work/play.err"; echo "FAIL: the play of $patch.lua ended before the $signal"; exit 1; }
  ends "$signal during $patch.lua" "$limit" "$status"
  if [ "$patch" = hang ]; then
    grep -q ", stopped; " "$work/play.err" || { cat "$work/play.err"; echo "FAIL: the stop was not reported"; exit 1; }
  fi
done
echo "ok: Ctrl-C and TERM stop an event that never returns and a top level that never ends"

# --seconds 1: the play ends 2 s after its length (and its lead) though the event never returns.
"$plexa" play "$work/hang.lua" --device system --seconds 1 2>"$work/play.err" &
playpid=$!
ends "--seconds 1 with an event that never returns" 8 0
grep -q "^plexa: warning: $work/hang.lua:5: the play's --seconds are over, but its Lua still runs: stopped it$" \
  "$work/play.err" || { cat "$work/play.err"; echo "FAIL: the stop at --seconds was not told"; exit 1; }
echo "ok: --seconds ends a play whose event never returns"

# --watch: a version that never finishes building and a FIFO are refused; the first version
# plays on, and the next good save is taken.
mkdir "$work/live"
patch="$work/live/p.lua"
cp "$work/tone.lua" "$patch"
"$plexa" play --watch "$patch" --device system 2>"$work/play.err" &
playpid=$!
said() {  # said COUNT TEXT: waits until the play has said TEXT COUNT times
  for _ in $(seq 150); do
    [ "$(grep -c -- "$2" "$work/play.err" || true)" -ge "$1" ] && return 0
    sleep 0.05
  done
  cat "$work/play.err"; echo "FAIL: the play did not say '$2' ($1 times)"; exit 1
}
said 1 "watching $patch"
cp "$work/top.lua" "$work/live/.new" && mv "$work/live/.new" "$patch"
said 1 "^plexa: $patch:5: the new version did not finish building within 2 s$"
said 1 "is not replaced"
rm "$patch" && mkfifo "$patch"
said 1 "^plexa: cannot open $patch: not a regular file"
said 2 "is not replaced"
rm "$patch" && cp "$work/tone.lua" "$patch"
said 1 "rebuilt: crossfading"
kill -INT "$playpid"
ends "Ctrl-C during --watch" 2 130
echo "ok: --watch refuses a version that does not finish building and a FIFO, and plays on"
