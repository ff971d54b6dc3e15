#!/usr/bin/env bash
# The sound version is named in one place (CMakeLists.txt) and must reach every place that names
# it: plexa --version, plexa.soundversion and the second line of a saved patch, the first line of
# the golden sums (golden.sh compares those two itself), and a section of docs/sound.md giving its
# reason.
# Usage: tests/golden/sound_version.sh PLEXA
set -euo pipefail
plexa=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "sound version: $*" >&2; exit 1; }

v=$(sed -n 's/^set(PLEXA_SOUND_VERSION \([0-9][0-9]*\))$/\1/p' "$root/CMakeLists.txt")
[ -n "$v" ] || fail "no set(PLEXA_SOUND_VERSION N) in CMakeLists.txt"
version_line=$("$plexa" --version)
[[ "$version_line" == *", sound version $v" ]] || fail "plexa --version says \"$version_line\", not sound version $v"
[ "$(head -n 1 "$root/tests/golden/checksums.txt")" = "# sound version $v" ] ||
  fail "tests/golden/checksums.txt does not begin with \"# sound version $v\""
grep -qx "## Sound version $v" "$root/docs/sound.md" || fail "docs/sound.md has no section \"## Sound version $v\""

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/save.lua" <<'LUA'
local osc = plexa.module("SyModuleOscSinePure", {pitch = 440})
local out = plexa.module("SyModuleOutFloatArray", {smp = osc})
print("soundversion " .. plexa.soundversion)
plexa.save(out, arg[1])
LUA
said=$(cd "$work" && "$plexa" run save.lua "$work/saved.lua" 2>/dev/null)
[ "$said" = "soundversion $v" ] || fail "plexa.soundversion: \"$said\""
[ "$(sed -n 2p "$work/saved.lua")" = "-- plexa sound version $v" ] ||
  fail "a saved patch's second line is \"$(sed -n 2p "$work/saved.lua")\""
# And the saved patch still renders.
"$plexa" render "$work/saved.lua" -o null --seconds 0.01 >/dev/null 2>&1 || fail "the saved patch does not render"
echo "sound version: $v everywhere"
