#!/usr/bin/env bash
# Golden renders: every benchmark patch and every example patch rendered for a short while, per
# sample and in block mode, as raw float32, and the SHA-256 of those bytes compared with the one
# recorded in checksums.txt. Refactoring and optimising must keep every bit, so a changed sum is
# a failure. Only a deliberate change of what a patch sounds like may record new sums:
#   tests/golden/golden.sh PLEXA --update      (then say in the commit why the sound changed)
# Every other machine and build must give the same sums: scripts/machines.sh checks them with
# other compilers, optimisation levels and instruction sets, scripts/aarch64.sh on 64-bit ARM.
# Usage: tests/golden/golden.sh PLEXA [--update | --keep FILE]   (--keep: this run's sums to FILE)
set -euo pipefail
plexa=$1
update=${2:-}
keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
sums=$here/checksums.txt

# name  environment  patch  seconds
cases=(
  "b1          -          bench/b1_sine.lua                  2"
  "b2          -          bench/b2_voice.lua                 2"
  "b3          -          bench/b3_chain.lua                 2"
  "b4-1        VOICES=1   bench/b4_poly.lua                  2"
  "b4-4        VOICES=4   bench/b4_poly.lua                  1"
  "b4-32       VOICES=32  bench/b4_poly.lua                  0.5"
  "demo        -          examples/demo.lua                  2"
  "acid        -          examples/acid_filters_patch.lua    2"
  "delay       -          examples/delay_patch.lua           2"
  "phaser-eq   -          examples/phaser_eq_patch.lua       2"
  "reverb      -          examples/reverb_patch.lua          2"
  "saw-sample  -          examples/saw_and_sample.lua        2"
  "shaper      -          examples/shaper_patch.lua          2"
  "acid-line   -          examples/acid_line.lua             2"
  "pad         -          examples/pad.lua                   2"
  "drums       -          examples/drums.lua                 2"
  "drum-hit    -          examples/drum_hit.lua              2"
  "seq-bass    -          examples/seq_bass.lua              2"
  "stereo-mix  -          examples/stereo_mix.lua            2"
  "sampler     -          examples/sampler_hits.lua          2"
)

cd "$root"
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT
for c in "${cases[@]}"; do
  read -r name envs patch seconds <<<"$c"
  for mode in sample block; do
    flags=(); [ "$mode" = block ] && flags=(--block)
    envv=(); [ "$envs" != - ] && envv=("$envs")
    sum=$(env "${envv[@]}" "$plexa" render "$patch" -o - --seconds "$seconds" "${flags[@]}" 2>/dev/null | sha256sum | cut -d' ' -f1)
    echo "$name-$mode $sum" >>"$fresh"
  done
done

[ "$update" = --keep ] && cp "$fresh" "$keep"
if [ "$update" = --update ]; then
  cp "$fresh" "$sums"
  echo "golden: recorded $(wc -l <"$sums") sums in $sums"
  exit 0
fi
if diff -u "$sums" "$fresh"; then
  echo "golden: $(wc -l <"$sums") renders identical to the bit"
else
  echo "golden: renders differ from the recorded sums (see the diff above)" >&2
  exit 1
fi
