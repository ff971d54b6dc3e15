#!/usr/bin/env bash
# The cost of events: bench/b2_beats.lua rendered with one event per beat at 120 bpm (EVENTS=1)
# and without any (EVENTS=0), per sample and with --block. Whole-process CPU seconds (user + sys,
# from /usr/bin/time) for LENGTH seconds of audio; the two variants run alternately, REPS times
# each, so that both see the same machine; the medians, their ratio and the median of the ratios
# of neighbouring runs (steadier on a busy machine) are printed.
# Usage: bench/events.sh [build dir]      LENGTH=60 REPS=5 bench/events.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${LENGTH:-60}
reps=${REPS:-5}
report=$(mktemp)
trap 'rm -f "$report"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpu() {  # EVENTS value, mode flag: the CPU seconds of one render
  EVENTS=$1 /usr/bin/time -f '%U %S' -o "$report" "$build/plexa" render bench/b2_beats.lua -o null \
    --seconds "$seconds" ${2:+"$2"} >/dev/null 2>&1
  awk '{print $1 + $2}' "$report"
}

for mode in "" --block; do
  without=(); with=(); ratios=()
  for _ in $(seq "$reps"); do
    a=$(cpu 0 "$mode")
    b=$(cpu 1 "$mode")
    without+=("$a"); with+=("$b"); ratios+=("$(echo "$b / $a" | bc -l)")
  done
  a=$(printf '%s\n' "${without[@]}" | median)
  b=$(printf '%s\n' "${with[@]}" | median)
  printf '%-7s without events %8.3f s   one per beat %8.3f s   ratio of medians %.3f   median ratio of pairs %.3f\n' \
    "${mode:-sample}" "$a" "$b" "$(echo "$b / $a" | bc -l)" "$(printf '%s\n' "${ratios[@]}" | median)"
done
