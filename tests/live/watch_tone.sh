# tone PITCH FILE: writes a version of the watched test patch, a sine that glides from PITCH up
# an octave over 8 s (a glide, so no stretch of it repeats and the capture's start is found at
# one place only). Sourced by watch_jack.sh.
tone() {
  cat >"$2" <<LUA
plexa.mixrate(48000)
local osc = plexa.module("SyModuleOscSinePure", {pitch = $1, volume = 0.5})
local out = plexa.module("SyModuleOutFloatArray")
plexa.chain(osc, out)
plexa.ramp({osc, "pitch"}, 2 * $1, 8)
return out
LUA
}
