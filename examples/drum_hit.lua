-- drum_hit.lua: a drum hit made the modular way, from noise, an envelope and an amplifier.
-- Render it with: plexa render examples/drum_hit.lua      (10 s; --seconds 2 is enough to hear it)
--
-- Noise is the sound; an ADSR envelope with no sustain shapes it into a hit, and an amplifier
-- (VCA) applies the envelope to the noise. What starts each hit is a gate: here the gate output
-- of a step sequencer running on its own clock, four steps a second, with every fourth step
-- silent. A band-pass filter after the amplifier gives the hit a snare-like body.

plexa.mixrate(44100)

local noise = plexa.module("SyModuleOscNoise1")

-- The clock: 4 steps a second; the gate is high for the first tenth of each step.
local clock = plexa.module("SyModuleSeqStep", {rate = 4, gatelen = 0.1})
clock:setNumSteps(4)
clock:setGate(3, 0)

-- The hit: straight up in a millisecond, down to nothing in 180 ms along an exponential curve;
-- the release (once the gate falls) is as short as the attack.
local env = plexa.module("SyModuleEnvADSR", {gate = plexa.output(clock, "gate"), attack = 0.001,
                                             decay = 0.18, sustain = 0, release = 0.001, curve = 1})

-- The amplifier: the noise times the envelope.
local vca = plexa.module("SyModuleVCA", {smp = noise, cv = env})

-- A band-pass around 1.8 kHz (the biquad's freq is a fraction of a quarter of the mix rate).
local body = plexa.module("SyModuleFltBiquadRBJ", {smp = vca, type = 2, freq = 1800 / (44100 / 4), q = 0.8})

local out = plexa.module("SyModuleOutFloatArray")
plexa.connect(body, 0, out, "smp", 0.8)
return out
