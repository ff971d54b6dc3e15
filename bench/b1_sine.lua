-- b1_sine.lua: a patch. `plexa render bench/b1_sine.lua -o null --seconds 60 [--block]` times it.
-- Benchmark B1: one sine oscillator, 440 Hz, amplitude 0.5, into both channels at 48000 Hz.
plexa.mixrate(48000)
local osc = plexa.new("SyModuleOscSinePure")
osc:init()
plexa.input(osc, "pitch"):setResetValue(440)
plexa.input(osc, "volume"):setResetValue(0.5)
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.input(out, "smp"):connect(osc, 0)
out:reset()
return out
