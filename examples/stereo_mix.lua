-- stereo_mix.lua: three voices placed in the stereo field by panners and summed by a mixer.
-- Render it with: plexa render examples/stereo_mix.lua      (10 s)
--
-- A chord of three oscillators: a saw on the left, a pulse in the middle and a triangle that
-- wanders from side to side, moved by a slow random glide (the smoothed sample-and-hold). Each
-- goes through its own equal-power panner (a voice in the middle is 3 dB down on each side, so it
-- sounds as loud as one at a side) into one input of a four-input mixer; the mixer's levels
-- balance the voices and its master level sets the whole.

plexa.mixrate(44100)

local saw = plexa.module("SyModuleOscSawDSFBLIT", {pitch = 110, volume = 0.5})
local pulse = plexa.module("SyModuleOscPulsePureOversample", {pitch = 164.81, volume = 0.3, pulsewidth = 0.3})
local tri = plexa.module("SyModuleOscTriPureOversample", {pitch = 277.18, volume = 0.6})

-- The wandering position: a new random target between -0.9 and 0.9 every 0.4 to 1.5 seconds.
local wander = plexa.module("SyModuleOscSHI", {minamp = -0.9, maxamp = 0.9, minspd = 400, maxspd = 1500})

local mix = plexa.module("SyModuleMix4", {level1 = 0.8, level2 = 0.7, level3 = 1, master = 0.7})
for i, voice in ipairs({{saw, -0.7}, {pulse, 0}, {tri, wander}}) do
  local pan = plexa.module("SyModulePan", {smp = voice[1], pan = voice[2]})
  plexa.input(mix, "smp" .. i):setNumChannels(2)  -- keep the panner's two sides apart
  plexa.connect(pan, 0, mix, "smp" .. i)
end

local out = plexa.module("SyModuleOutFloatArray")
plexa.connect(mix, 0, out, "smp")
return out
