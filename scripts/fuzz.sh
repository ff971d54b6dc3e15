#!/usr/bin/env bash
# Builds the fuzzers and runs them for a bounded time: the libFuzzer target that drives the plugin
# through the host (clang, address + undefined-behaviour sanitizers, build-fuzz/), then the Lua
# fuzz script against the binding under the sanitizer build (build-asan/), then the libFuzzer
# targets of the parsers: MIDI files, sample files (read and converted), saved patches, from seeds
# that fuzz/make_seeds.py writes. A finding fails the run and leaves its input where the message
# says.
#
# Usage: scripts/fuzz.sh [PLUGIN_SECONDS [LUA_SECONDS [PARSER_SECONDS]]]   (defaults: 60, 30, 30)
# A long run of the plugin fuzzer that keeps what it finds in the repository's corpus:
#   build-fuzz/fuzz/plexa_plugin_fuzzer -max_total_time=36000 -timeout=60 -rss_limit_mb=3000 \
#       -max_len=1024 fuzz/corpus/plugin
# and of a parser fuzzer (midi, sample or saved_patch), from fresh seeds:
#   fuzz/make_seeds.py /tmp/seeds build/plexa && mkdir -p /tmp/found &&
#   build-fuzz/fuzz/plexa_midi_fuzzer -max_total_time=36000 -max_len=4096 /tmp/found /tmp/seeds/midi
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  cat <<'TEXT'
Usage: scripts/fuzz.sh [PLUGIN_SECONDS [LUA_SECONDS [PARSER_SECONDS]]]   (defaults: 60, 30, 30)
Runs the plugin fuzzer (build-fuzz/, clang) for PLUGIN_SECONDS, then the binding fuzz under
build-asan/ for LUA_SECONDS with seed 1 and with a seed from the clock (printed), then each
parser fuzzer (MIDI files, sample files, saved patches) for PARSER_SECONDS.
One seed of the binding fuzz on its own, with its peak memory:
  PLEXA_OBJECT_REPORT=1 ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
      /usr/bin/time -v build-asan/plexa run fuzz/binding_fuzz.lua SEED SECONDS /tmp
A seed replays the same calls (a longer run makes those of a shorter one first). With "trace" after
the folder, each call is written to standard error before it is made, so the last "trace:" lines
before a crash name the call; a failed binding fuzz is replayed that way by this script, and its
last calls are shown.
TEXT
}
case "${1:-}" in -h|--help) usage; exit 0 ;; esac
plugin_seconds=${1:-60}
lua_seconds=${2:-30}
parser_seconds=${3:-30}
for s in "$plugin_seconds" "$lua_seconds" "$parser_seconds"; do
  if ! [[ "$s" =~ ^[0-9]+$ ]]; then
    echo "plexa fuzz: '$s' is not a number of seconds" >&2
    usage >&2
    exit 2
  fi
done
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # up to 8: enough cores to matter, memory to spare
# The binding fuzz calls Lua's own libraries too (io's file methods on io.stderr, say), and
# file:read(-2^31) asks Lua's allocator for 2^64 - 2^31 bytes: a normal build's allocator refuses,
# and Lua raises "not enough memory". The sanitizer's allocator would abort the run instead, unless
# it may fail as well. A throwing operator new of an impossible size is still reported.
lua_asan=detect_leaks=1:allocator_may_return_null=1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXA_FUZZ=ON -DPLEXA_WERROR=ON \
  -DPLEXA_TESTS=OFF -DPLEXA_PYTHON=OFF >/dev/null
parsers=(midi sample saved_patch)
targets=(plexa_plugin_fuzzer)
for p in "${parsers[@]}"; do targets+=("plexa_${p}_fuzzer"); done
cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/files"
# New inputs go to the scratch corpus; the repository's seeds are only read. The asan quarantine
# is kept small: every input builds and frees thousands of ports.
echo "plexa fuzz: plugin fuzzer for ${plugin_seconds} s" >&2
if ! ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1 build-fuzz/fuzz/plexa_plugin_fuzzer \
    -max_total_time="$plugin_seconds" -timeout=60 -rss_limit_mb=3000 -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$PWD/build-fuzz/" "$work/corpus" fuzz/corpus/plugin 2>"$work/plugin.log"; then
  tail -n 60 "$work/plugin.log" >&2
  echo "plexa fuzz: the plugin fuzzer found something; the input is in build-fuzz/ (crash-*, leak-*, timeout-*)" >&2
  exit 1
fi
grep -E "^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/plugin.log" >&2 || true

if [ ! -x build-asan/plexa ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXA_SANITIZE=ON -DPLEXA_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
fi
# One run of the binding fuzz: seed, seconds, log, then "trace" or nothing; sets $status.
binding_fuzz() {
  status=0
  PLEXA_OBJECT_REPORT=1 ASAN_OPTIONS=$lua_asan build-asan/plexa run fuzz/binding_fuzz.lua "$1" "$2" "$work/files" \
      ${4:+"$4"} >/dev/null 2>"$3" || status=$?
}
# How a run ended, from its status and log: "" when it ran through.
failure() {
  if [ "$status" -ne 0 ]; then
    echo "exit status $status$( [ "$status" -gt 128 ] && echo ", signal $((status - 128))")"
  elif ! grep -aqE "^binding fuzz:" "$1"; then
    echo "no summary at the end"
  fi
}
# A fixed seed, and one that changes from run to run (printed, so that a finding can be replayed).
# The logs are read as text whatever they hold: fuzzed calls write arbitrary bytes to them.
for seed in 1 "$(date +%s)"; do
  echo "plexa fuzz: binding fuzz, seed $seed, ${lua_seconds} s" >&2
  binding_fuzz "$seed" "$lua_seconds" "$work/lua.log"
  how=$(failure "$work/lua.log")
  if [ -n "$how" ]; then
    # The messages are shown whatever they hold (an empty log too), so that a failure always says
    # how the run ended.
    { grep -av '^\[' "$work/lua.log" || true; } | tail -n 40 >&2
    echo "plexa fuzz: the binding fuzz failed, seed $seed ($how)" >&2
    # The same seed makes the same calls: again, each written down before it is made, for twice the
    # time (tracing is slower), to name the call that fails.
    replay_seconds=$((2 * lua_seconds))
    binding_fuzz "$seed" "$replay_seconds" "$work/replay.log" trace
    replay_how=$(failure "$work/replay.log")
    if [ -n "$replay_how" ]; then
      echo "plexa fuzz: replayed with each call traced, it failed again ($replay_how); its last calls:" >&2
      { grep -a '^trace: ' "$work/replay.log" || true; } | tail -n 5 >&2
    else
      echo "plexa fuzz: replayed with each call traced for ${replay_seconds} s, it ran through: the finding" \
           "depends on more than the seed (timing, memory)" >&2
    fi
    echo "plexa fuzz: replay: PLEXA_OBJECT_REPORT=1 ASAN_OPTIONS=$lua_asan build-asan/plexa run" \
         "fuzz/binding_fuzz.lua $seed $replay_seconds /tmp trace" >&2
    exit 1
  fi
  grep -aE "^binding fuzz:" "$work/lua.log" >&2
  # Allocations the sanitizer's allocator refused (see lua_asan): counted, since its warnings do not
  # say who asked, and a request of ours would be a fault to look into.
  refused=$(grep -ac "AddressSanitizer failed to allocate" "$work/lua.log" || true)
  if [ "$refused" -gt 0 ]; then
    echo "plexa fuzz: $refused allocations of impossible sizes were refused and answered as memory errors;" \
         "in a replay with 'trace' the call before each warning is the one that asked" >&2
  fi
  report=$(grep -aE "^plexa: objects:" "$work/lua.log" || true)
  echo "$report" >&2
  # "plugin object_counter A -> B, host live objects C -> D": both must come back.
  if [ -z "$report" ] || ! echo "$report" | awk '{ gsub(",", ""); exit !($5 == $7 && $11 == $13) }'; then
    echo "plexa fuzz: objects left over after the binding fuzz, seed $seed" >&2
    exit 1
  fi
done

# The parsers, each from its seeds (saved patches are saved by the sanitizer build's plexa), for
# PARSER_SECONDS. The saved patches' renders write their summaries to the log, which is shown only
# on a finding.
python3 fuzz/make_seeds.py "$work/seeds" build-asan/plexa
for p in "${parsers[@]}"; do
  seeds=$work/seeds/${p%_patch}
  mkdir -p "$work/corpus-$p"
  echo "plexa fuzz: $p fuzzer for ${parser_seconds} s" >&2
  if ! ASAN_OPTIONS=detect_leaks=1 "build-fuzz/fuzz/plexa_${p}_fuzzer" -max_total_time="$parser_seconds" \
      -timeout=30 -rss_limit_mb=3000 -max_len=8192 -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/$p-" \
      "$work/corpus-$p" "$seeds" 2>"$work/$p.log"; then
    grep -av "dBFS" "$work/$p.log" | tail -n 60 >&2
    echo "plexa fuzz: the $p fuzzer found something; the input is in build-fuzz/ ($p-crash-*, ...);" \
         "replay: build-fuzz/fuzz/plexa_${p}_fuzzer FILE" >&2
    exit 1
  fi
  grep -aE "^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)" "$work/$p.log" >&2 || true
done
