#!/usr/bin/env bash
# Installs what the build needs (when missing) and builds plexa into build/.
# Usage: scripts/setup.sh [--cross] [extra cmake options]
# --cross also installs what scripts/aarch64.sh needs to check the renders on 64-bit ARM (the
# cross compiler, qemu and the arm64 libraries beside the machine's own); scripts/test.sh asks.
set -euo pipefail
cd "$(dirname "$0")/.."
cross=no
if [ "${1:-}" = --cross ]; then
  cross=yes
  shift
fi

# One package a line, so that additions merge cleanly.
packages=(
  cmake
  make
  g++
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  liblua5.4-dev
  libsndfile1-dev
  libsamplerate0-dev
  python3
  time
  bc
  python3-dev
  pybind11-dev
  python3-numpy
  python3-mpmath
  python3-pytest
  python3-distributed
  python3-tqdm
  clang
  libclang-rt-dev
  librtaudio-dev
  librtmidi-dev
  libasound2-dev
  jackd2
  libjack-jackd2-dev
  python3-mido
  pulseaudio
  pulseaudio-utils
  libasound2-plugins
  libcairo2-dev
  libpng-dev
  libfftw3-dev
  graphviz
  fonts-dejavu-core
  dpkg-dev
  python3-pip
  python3-setuptools
  python3-wheel
  python3-venv
)
# For scripts/aarch64.sh (with --cross); ":arm64" packages come from the arm64 architecture,
# added to dpkg's when one is missing.
cross_packages=(
  g++-aarch64-linux-gnu
  qemu-user
  liblua5.4-dev:arm64
  libsndfile1-dev:arm64
  libsamplerate0-dev:arm64
)
[ "$cross" = yes ] && packages+=("${cross_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "plexa setup: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # apt's progress is noise, its complaints are not: warnings and errors are passed on, and on a
  # failure everything it said.
  apt() {
    local log
    if ! log=$(DEBIAN_FRONTEND=noninteractive $sudo apt-get "$@" 2>&1); then
      printf '%s\n' "$log" >&2
      echo "plexa setup: apt-get $1 failed" >&2
      exit 1
    fi
    printf '%s\n' "$log" | grep -E '^(W|E|Err):' >&2 || true
  }
  if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  apt update -qq
  apt install -y -qq "${missing[@]}"
fi

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # up to 8: enough cores to matter, memory to spare
# The developer's build: warnings are errors here (and in scripts/test.sh), not by default.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLEXA_WERROR=ON "$@" >/dev/null
cmake --build build -j "$jobs"
