#!/usr/bin/env bash
# Golden renders: every benchmark patch and every example patch rendered for a short while, per
# sample and in block mode, as raw float32, and the SHA-256 of those bytes compared with the one
# recorded in checksums.txt. Refactoring and optimising must keep every bit, so a changed sum is
# a failure. The sums are a promise: a patch renders the same bits in every later release. Its
# first line names the sound version they belong to, which must be the one plexa names
# (`plexa --version`). Only a mended fault may change what a patch renders, and that is a new sound
# version (PLEXA_SOUND_VERSION in CMakeLists.txt, its reason in docs/sound.md); then
#   tests/golden/golden.sh PLEXA --update      records the new sums under the new version
# (it refuses to record changed sums under the old one).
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
# The sound version the sums belong to, and the one this plexa renders.
recorded=$(sed -n '1s/^# sound version \([0-9][0-9]*\)$/\1/p' "$sums")
version_line=$("$plexa" --version)
current=$(sed -n 's/.*, sound version \([0-9][0-9]*\)$/\1/p' <<<"$version_line")
if [ -z "$recorded" ] || [ -z "$current" ]; then
  echo "golden: no sound version in the first line of $sums or in \"$version_line\"" >&2
  exit 1
fi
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
recorded_sums=$(mktemp)
trap 'rm -f "$fresh" "$recorded_sums"' EXIT
grep -v '^#' "$sums" >"$recorded_sums"
if [ "$update" = --update ]; then
  if [ "$current" = "$recorded" ] && ! cmp -s "$recorded_sums" "$fresh"; then
    diff -u "$recorded_sums" "$fresh" >&2 || true
    echo "golden: the bits changed, but plexa is still sound version $current: a change of bits is a" \
         "new sound version (raise PLEXA_SOUND_VERSION in CMakeLists.txt and give the reason in" \
         "docs/sound.md), so the sums were not recorded" >&2
    exit 1
  fi
  { echo "# sound version $current"; cat "$fresh"; } >"$sums"
  echo "golden: recorded $(wc -l <"$fresh") sums of sound version $current in $sums"
  exit 0
fi
if [ "$current" != "$recorded" ]; then
  echo "golden: plexa is sound version $current, but the sums are those of version $recorded: record" \
       "the new version's with --update" >&2
  exit 1
fi
if diff -u "$recorded_sums" "$fresh"; then
  echo "golden: $(wc -l <"$fresh") renders identical to the bit, sound version $current"
else
  echo "golden: renders differ from the recorded sums of sound version $current (see the diff above):" \
       "only a mended fault may change them, as a new sound version (docs/sound.md)" >&2
  exit 1
fi
