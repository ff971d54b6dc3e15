#!/usr/bin/env bash
# Sets everything up, then runs the main job: the plugin's exported entry points.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
echo "libplexa.so exports:"
nm -D --defined-only build/libplexa.so | awk '{print $3}' | c++filt | grep -E '^(KRO_Init|KRO_Exit|kro_object_|object_counter|Object__operator)' | sort
