#!/usr/bin/env bash
# The golden renders (tests/golden/golden.sh) on every kind of machine and build reachable from
# here; each must give the recorded sums to the bit:
#   gcc-O3          the normal build (build/, the plugin at -O3)
#   baseline-cpu    the same with PLEXA_BASELINE_CPU=1: the plugin's own AVX2 loops (the fast sine,
#                   the side-by-side ladders) off, only their baseline forms
#   baseline-libm   the same with glibc's optimised variants (AVX2, FMA, AVX) off through
#                   GLIBC_TUNABLES, so that libm's baseline functions run
#   baseline-both   both at once
#   plain           the plain evaluation (PLEXA_PLAIN=1: every fast path off)
#   gcc-O0 clang-O3 clang-O0
#                   plexa and its plugin built by those compilers at those levels (only what the
#                   renders need, in build-machines/)
#   aarch64         64-bit ARM under qemu (scripts/aarch64.sh), where its packages are installed
# It writes the table of every render's sum in each to build-machines/table.md, and says which of
# libm's functions give other bits here than with glibc's baseline variant or on ARM
# (tests/golden/libm_probe.cpp; a table in build-machines/libm.md): the plugin computes these
# itself (plugin/dsp/ExactMath.h), the host's Lua arithmetic does not.
# Usage: scripts/machines.sh [--no-aarch64]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
aarch64=yes
case "${1:-}" in
  --no-aarch64) aarch64=no ;;
  "") ;;
  *) echo "usage: scripts/machines.sh [--no-aarch64]" >&2; exit 2 ;;
esac
if [ ! -x build/plexa ]; then
  echo "plexa machines: build/plexa is missing: run scripts/setup.sh first" >&2
  exit 1
fi
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
out=$root/build-machines
mkdir -p "$out/sums"
rm -f "$out"/sums/*.txt
# The glibc 2.36 names of the features its ifuncs choose by (glibc.cpu.hwcaps): without FMA and
# AVX2, libm's sin, cos, exp, pow, log, atan, tan ... take their SSE2 forms, which round some
# values differently (a few in a million).
libm_baseline=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX,-AVX512F

failed=()
# check NAME PLEXA [ENV...]: the golden renders with that plexa, in that environment.
check() {
  local name=$1 plexa=$2
  shift 2
  echo "plexa machines: $name" >&2
  if ! env "$@" tests/golden/golden.sh "$plexa" --keep "$out/sums/$name.txt" >"$out/$name.log" 2>&1; then
    cat "$out/$name.log" >&2
    failed+=("$name")
  fi
}

check gcc-O3 build/plexa
check baseline-cpu build/plexa PLEXA_BASELINE_CPU=1
check baseline-libm build/plexa GLIBC_TUNABLES=$libm_baseline
check baseline-both build/plexa PLEXA_BASELINE_CPU=1 GLIBC_TUNABLES=$libm_baseline
check plain build/plexa PLEXA_PLAIN=1

# name  C compiler  C++ compiler  build type (Debug is -O0; otherwise the plugin is built at -O3)
for v in "gcc-O0 gcc g++ Debug" "clang-O3 clang clang++ RelWithDebInfo" "clang-O0 clang clang++ Debug"; do
  read -r name cc cxx type <<<"$v"
  dir=$out/$name
  echo "plexa machines: building $name" >&2
  if ! { CC=$cc CXX=$cxx cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DPLEXA_TESTS=OFF \
           -DPLEXA_PYTHON=OFF -DPLEXA_HOST_MODULES=OFF >"$dir.build.log" 2>&1 &&
         cmake --build "$dir" -j "$jobs" --target plexa_cli >>"$dir.build.log" 2>&1; }; then
    tail -n 40 "$dir.build.log" >&2
    failed+=("$name (build)")
    continue
  fi
  check "$name" "$dir/plexa"
done

if [ "$aarch64" = yes ]; then
  if scripts/aarch64.sh --available; then
    if scripts/aarch64.sh --keep "$out/sums/aarch64.txt"; then :; else failed+=(aarch64); fi
  else
    echo "plexa machines: aarch64 skipped (its cross compiler, qemu or arm64 libraries are not installed)" >&2
  fi
fi

# libm's functions: one hash of each over fixed arguments, here, with the baseline libm, on ARM.
probe_flags=(-std=c++20 -O2 -ffp-contract=off -Iplugin)
probe_sources=(tests/golden/libm_probe.cpp plugin/dsp/ExactMath.cpp)
libm_columns=()
if g++ "${probe_flags[@]}" -o "$out/libm_probe" "${probe_sources[@]}"; then
  "$out/libm_probe" >"$out/libm-x86-64.txt" && libm_columns+=(x86-64)
  GLIBC_TUNABLES=$libm_baseline "$out/libm_probe" >"$out/libm-x86-64-baseline.txt" && libm_columns+=(x86-64-baseline)
  if [ "$aarch64" = yes ] && scripts/aarch64.sh --available &&
     aarch64-linux-gnu-g++ "${probe_flags[@]}" -o "$out/libm_probe_arm64" "${probe_sources[@]}"; then
    qemu-aarch64 "$out/libm_probe_arm64" >"$out/libm-aarch64.txt" && libm_columns+=(aarch64)
  fi
fi
if [ ${#libm_columns[@]} -gt 1 ]; then
  {
    printf '| function |'; printf ' %s |' "${libm_columns[@]}"; printf '\n|---|'
    printf -- '---|%.0s' "${libm_columns[@]}"; printf '\n'
    while read -r fn _; do
      printf '| %s |' "$fn"
      for c in "${libm_columns[@]}"; do printf ' %s |' "$(awk -v f="$fn" '$1 == f { print $2 }' "$out/libm-$c.txt")"; done
      printf '\n'
    done <"$out/libm-x86-64.txt"
  } >"$out/libm.md"
  differ=$(for c in "${libm_columns[@]}"; do cat "$out/libm-$c.txt"; done | sort -u | awk '{ n[$1]++ } END { for (f in n) if (n[f] > 1) print f }' | sort | tr '\n' ' ')
  libm_differ=$(tr ' ' '\n' <<<"$differ" | sed -n 's/^libm-//p' | tr '\n' ' ')
  plexa_differ=$(tr ' ' '\n' <<<"$differ" | sed -n 's/^plexa-//p' | tr '\n' ' ')
  if [ -n "$libm_differ" ]; then
    echo "plexa machines: note: libm's ${libm_differ% }: other bits between ${libm_columns[*]} for some" \
         "arguments (build-machines/libm.md); the plugin uses its own, the host's Lua arithmetic libm's" >&2
  fi
  if [ -n "$plexa_differ" ]; then
    echo "plexa machines: the plugin's own ${plexa_differ% } give other bits between ${libm_columns[*]}" \
         "(build-machines/libm.md)" >&2
    failed+=("ExactMath")
  fi
fi

# The table: a row a render, a column a variant, the first 16 hex digits of each sum.
{
  names=()
  for f in "$out"/sums/*.txt; do names+=("$(basename "$f" .txt)"); done
  printf '| render |'; printf ' %s |' "${names[@]}"; printf '\n|---|'; printf -- '---|%.0s' "${names[@]}"; printf '\n'
  while read -r render _; do
    printf '| %s |' "$render"
    for n in "${names[@]}"; do
      printf ' %s |' "$(awk -v r="$render" '$1 == r { print substr($2, 1, 16) }' "$out/sums/$n.txt")"
    done
    printf '\n'
  done < <(grep -v "^#" tests/golden/checksums.txt)
} >"$out/table.md"
echo "plexa machines: the table of sums is in build-machines/table.md" >&2

if [ ${#failed[@]} -gt 0 ]; then
  echo "plexa machines: renders differ from the recorded sums in: ${failed[*]}" >&2
  exit 1
fi
echo "plexa machines: every golden render has its recorded sum in each variant" >&2
