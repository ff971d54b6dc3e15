#!/usr/bin/env bash
# Sets everything up, then runs the main job: renders the demo patch (examples/demo.lua) to an
# audio file with the plexa command, and lists the plugin's classes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
out=build/demo.wav
build/plexa render examples/demo.lua -o "$out" --seconds 4
echo "wrote $out"
echo "classes of the plugin (plexa describe CLASS shows one in full):"
build/plexa classes
