#!/usr/bin/env bash
# What drawing the picture of a render costs: the B3 patch rendered for LENGTH seconds without and
# with --plot, alternating, REPS times each; the median whole-process CPU time (user + sys, from
# /usr/bin/time) of each and their ratio. Usage: bench/plot.sh [build dir]
#   LENGTH=60 REPS=5 bench/plot.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${LENGTH:-60}
reps=${REPS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cpu() {  # prints the CPU seconds of one render
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{print $1 + $2}' "$work/time"
}
for _ in $(seq "$reps"); do
  cpu "$build/plexa" render bench/b3_chain.lua -o null --seconds "$seconds" >>"$work/plain"
  cpu "$build/plexa" render bench/b3_chain.lua -o null --seconds "$seconds" --plot "$work/b3.png" >>"$work/plot"
done
plain=$(median <"$work/plain")
plot=$(median <"$work/plot")
printf 'B3 %s s, median of %s: without --plot %.3f s, with --plot %.3f s, ratio %.3f\n' \
  "$seconds" "$reps" "$plain" "$plot" "$(echo "$plot / $plain" | bc -l)"
