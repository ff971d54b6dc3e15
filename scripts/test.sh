#!/usr/bin/env bash
# Sets everything up, then runs every test: the optimised build (a Release build, what packagers
# and users make, with the benchmarks so that they keep building), then the same suite under the
# address and undefined-behaviour sanitizers (RelWithDebInfo), since results are the same to the
# bit at every optimisation level. Warnings are errors in every build made here.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --cross -DPLEXA_BENCH=ON -DCMAKE_BUILD_TYPE=Release -DPLEXA_WERROR=ON
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # up to 8: enough cores to matter, memory to spare
(cd build && ctest --output-on-failure -j "$jobs")

# The golden renders with other compilers, optimisation levels, instruction sets and libm variants,
# and on 64-bit ARM under qemu: the same bits in each (only plexa and its plugin are built for
# them, a minute or two). The sanitizer build below is one more: its tests include the renders.
scripts/machines.sh

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXA_SANITIZE=ON -DPLEXA_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")

# The render-thread tests under the thread sanitizer: only what they need is built (the plugin and
# the test support), so this stays a few minutes. A reported race fails the test.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXA_SANITIZE_THREAD=ON -DPLEXA_PYTHON=OFF -DPLEXA_WERROR=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target threads_tests
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs" -R '^ThreadsTest\.')

# The fuzzers, for a bounded time: the plugin through the host (libFuzzer), the binding (Lua).
scripts/fuzz.sh 60 20 20
