-- b3_chain.lua: a patch. `plexa render bench/b3_chain.lua -o null --seconds 60 [--block]` times it.
-- Benchmark B3: a 220 Hz square (pulse width 0.5) into a biquad low-pass (2000 Hz, Q about 0.7),
-- a mono delay of 250 ms with feedback 0.5 mixed 50 % wet, and a stereo reverb (room 0.89,
-- damp 0.85, wet 0.3, dry 0.8, width 0.8), at 48000 Hz.
plexa.mixrate(48000)
local function module(class) local m = plexa.new(class); m:init(); return m end
local function set(m, name, v) plexa.input(m, name):setResetValue(v) end

local square = module("SyModuleOscPulsePure")
set(square, "pitch", 220)
set(square, "volume", 0.5)
set(square, "pulsewidth", 0.5)

local lowpass = module("SyModuleFltBiquadRBJ")
set(lowpass, "type", 0)             -- low-pass
set(lowpass, "freq", 2000 / 12000)  -- 1 is a quarter of the mix rate
set(lowpass, "q", 0.7)
plexa.input(lowpass, "smp"):connect(square, 0)

local delay = module("SyModuleDlySimple")
set(delay, "millisec", 250)
set(delay, "feedback", 0.5)
set(delay, "amount", 0.5)
plexa.input(delay, "smp"):connect(lowpass, 0)

local reverb = module("SyModuleRevFreeverb")
set(reverb, "roomsize", 0.89)
set(reverb, "damp", 0.85)
set(reverb, "wet", 0.3)
set(reverb, "dry", 0.8)
set(reverb, "width", 0.8)
plexa.output(reverb, "smp"):setNumChannels(2)
plexa.input(reverb, "smp"):setNumChannels(2)   -- stereo in and out: the block fast path
plexa.input(reverb, "smp"):connect(delay, 0)

local out = module("SyModuleOutFloatArray")
plexa.input(out, "smp"):connect(reverb, 0)
out:setLevel(0.5)
out:reset()
return out
