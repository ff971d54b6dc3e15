#!/usr/bin/env bash
# Real-time headroom of plexa play: B4 through a JACK server of its own on the dummy driver
# (48000 Hz, 256-frame periods, synchronous so that a late client delays the driver instead of
# dropping audio). Prints the render thread's load per buffer (time to render a buffer over the
# buffer's duration: mean and peak) for the voice counts in VOICES, then searches the largest
# number of B4 voices that plays SECONDS without an underrun at --latency LATENCY.
# Usage: bench/live.sh [BUILD_DIR]   (VOICES="16 64" SECONDS_PER_RUN=5 LATENCY=4 MAX=1024 BLOCK=)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
plexa="$build/plexa"
voices=${VOICES:-16 64}
seconds=${SECONDS_PER_RUN:-5}
latency=${LATENCY:-4}
max=${MAX:-1024}
block=${BLOCK:+--block}   # BLOCK=1: render in block mode, in blocks of one buffer
command -v jackd >/dev/null || { echo "bench/live.sh: needs jackd (Debian jackd2)" >&2; exit 1; }

export JACK_DEFAULT_SERVER="plexa-bench-$$"
jackd -n "$JACK_DEFAULT_SERVER" -S -t 5000 -r -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
jackpid=$!
trap 'kill $jackpid 2>/dev/null || true' EXIT
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

# play N -> "underruns mean% peak%"
play() {
  VOICES=$1 "$plexa" play bench/b4_poly.lua --seconds "$seconds" --latency "$latency" $block 2>&1 \
    | sed -n 's/.*; \([0-9]*\) underruns*; render load per buffer: mean \([0-9.]*\)%, peak \([0-9.]*\)%.*/\1 \2 \3/p'
}

printf '%-8s %-10s %-12s %-12s\n' voices underruns "load mean" "load peak"
for n in $voices; do
  read -r u mean peak < <(play "$n")
  printf '%-8s %-10s %-12s %-12s\n' "$n" "$u" "$mean%" "$peak%"
done

# Doubling, then bisection, on "no underrun".
lo=0 hi=0 n=8
while [ "$n" -le "$max" ]; do
  read -r u _ _ < <(play "$n")
  if [ "$u" -eq 0 ]; then lo=$n; n=$((n * 2)); else hi=$n; break; fi
done
if [ "$hi" -eq 0 ]; then
  echo "largest B4 voice count without underrun at 256 frames: at least $lo (the search stops at MAX=$max)"
  exit 0
fi
while [ $((hi - lo)) -gt $((lo / 16 + 1)) ]; do
  mid=$(((lo + hi) / 2))
  read -r u _ _ < <(play "$mid")
  if [ "$u" -eq 0 ]; then lo=$mid; else hi=$mid; fi
done
echo "largest B4 voice count without underrun at 256 frames, latency $latency buffers: $lo (underruns at $hi)"
