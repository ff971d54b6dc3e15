#!/usr/bin/env bash
# Installs what the build needs (when missing) and builds plexa into build/.
# Usage: scripts/setup.sh [extra cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."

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
)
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
  apt update -qq
  apt install -y -qq "${missing[@]}"
fi

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))  # up to 8: enough cores to matter, memory to spare
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build -j "$jobs"
