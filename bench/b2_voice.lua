-- b2_voice.lua: a patch. `plexa render bench/b2_voice.lua -o null --seconds 60 [--block]` times it.
-- Benchmark B2: one band-limited sawtooth at 110 Hz into a resonant four-pole ladder low-pass
-- (cutoff about 1000 Hz, resonance about half), into both channels at 48000 Hz.
plexa.mixrate(48000)
local function module(class) local m = plexa.new(class); m:init(); return m end

local saw = module("SyModuleOscSawDSFBLIT")
plexa.input(saw, "pitch"):setResetValue(110)
plexa.input(saw, "volume"):setResetValue(0.5)

local ladder = module("SyModuleFltMoog1")
plexa.input(ladder, "freq"):setResetValue(0.05)   -- a fraction of the usable band
plexa.input(ladder, "q"):setResetValue(0.5)
plexa.input(ladder, "smp"):connect(saw, 0)

local out = module("SyModuleOutFloatArray")
plexa.input(out, "smp"):connect(ladder, 0)
out:reset()
return out
