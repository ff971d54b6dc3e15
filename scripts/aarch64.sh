#!/usr/bin/env bash
# The golden renders on 64-bit ARM: plexa and its plugin cross-built with Debian's
# g++-aarch64-linux-gnu against the arm64 libraries installed beside the machine's own (multiarch:
# liblua5.4-dev:arm64, libsndfile1-dev:arm64, libsamplerate0-dev:arm64; scripts/setup.sh installs
# them), into build-arm64/, and run under qemu-user. Their sums must be the recorded ones.
# Usage: scripts/aarch64.sh [--keep FILE]    (FILE: this run's sums)
#        scripts/aarch64.sh --available      (exit 0 when the packages it needs are installed)
set -euo pipefail
cd "$(dirname "$0")/.."
available() {
  command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null &&
    PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig \
      pkg-config --exists lua5.4 sndfile samplerate
}
case "${1:-}" in
  --available) available; exit ;;
  --keep) keep=(--keep "$2") ;;
  "") keep=() ;;
  *) echo "usage: scripts/aarch64.sh [--keep FILE | --available]" >&2; exit 2 ;;
esac
if ! available; then
  echo "plexa aarch64: needs g++-aarch64-linux-gnu, qemu-user and the arm64 -dev packages of lua5.4," \
       "libsndfile and libsamplerate (scripts/setup.sh installs them)" >&2
  exit 1
fi
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
mkdir -p build-arm64
echo "plexa aarch64: building build-arm64/" >&2
if ! { cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXA_TESTS=OFF -DPLEXA_PYTHON=OFF \
         -DPLEXA_HOST_MODULES=OFF >build-arm64/build.log 2>&1 &&
       cmake --build build-arm64 -j "$jobs" --target plexa_cli >>build-arm64/build.log 2>&1; }; then
  tail -n 40 build-arm64/build.log >&2
  echo "plexa aarch64: the cross build failed (build-arm64/build.log)" >&2
  exit 1
fi
# golden.sh runs one command: the ARM plexa through qemu (no binfmt registration is needed).
cat >build-arm64/plexa-qemu <<TEXT
#!/bin/sh
exec qemu-aarch64 "$PWD/build-arm64/plexa" "\$@"
TEXT
chmod +x build-arm64/plexa-qemu
echo "plexa aarch64: $(build-arm64/plexa-qemu --version) under qemu; the golden renders" >&2
tests/golden/golden.sh build-arm64/plexa-qemu "${keep[@]}"
