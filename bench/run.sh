#!/usr/bin/env bash
# Times the benchmark patches (B1-B4 of the peer comparison) with the plexa command: whole-process
# CPU seconds (user + sys, from /usr/bin/time) for LENGTH seconds of audio at 48000 Hz, per-sample and
# block mode, the median of REPS runs each. Usage: bench/run.sh [build dir]
#   LENGTH=60 REPS=3 VOICES="1 4 16 32" bench/run.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${LENGTH:-60}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
reps=${REPS:-3}
voices=${VOICES:-"1 4 16 32"}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpu() {  # prints the CPU seconds of one render
  /usr/bin/time -f '%U %S' -o "$report" "$@" >/dev/null 2>&1
  awk '{print $1 + $2}' "$report"
}
row() {  # name, then the render arguments
  local name=$1; shift
  for mode in "" --block; do
    local t
    t=$(for _ in $(seq "$reps"); do cpu "$build/plexa" render "$@" -o null --seconds "$seconds" $mode; done | median)
    printf '%-10s %-9s %8.3f s  %8.1fx real time\n' "$name" "${mode:-sample}" "$t" "$(echo "$seconds / $t" | bc -l)"
  done
}

row B1 bench/b1_sine.lua
row B2 bench/b2_voice.lua
row B3 bench/b3_chain.lua
for n in $voices; do VOICES=$n row "B4-$n" bench/b4_poly.lua; done
