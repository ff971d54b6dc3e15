-- sampler_hits.lua: a sample played from triggers, at three speeds, by the sample player module.
-- Render it with: plexa render examples/sampler_hits.lua      (10 s)
--
-- The plucked string of examples/samples/pluck.wav, read into a float array of stereo frames by
-- plexa.loadsamples, is played by SyModuleSampler each time its trigger rises: here the gate of a
-- step sequencer running two steps a second. A second player plays the same frames an octave down
-- (speed 0.5, between frames it interpolates) from every other step, and a third the first half
-- of the sample, looped, an octave up (speed 2) while a slow gate holds it on.

plexa.mixrate(44100)

-- The folder this script lives in, so the sample is found from anywhere.
local here = debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "./"
local frames = plexa.loadsamples(here .. "samples/pluck.wav")

local clock = plexa.module("SyModuleSeqStep", {rate = 2, gatelen = 0.25})
clock:setNumSteps(2)

local pluck = plexa.module("SyModuleSampler", {trigger = plexa.output(clock, "gate")})
pluck:setSamples(frames)

-- Every other step: a second sequencer whose step 1 is silent.
local halves = plexa.module("SyModuleSeqStep", {rate = 2, gatelen = 0.25})
halves:setNumSteps(2)
halves:setGate(1, 0)
local low = plexa.module("SyModuleSampler", {trigger = plexa.output(halves, "gate"), speed = 0.5})
low:setSamples(frames)

-- A loop of the first half, an octave up, gated on for the second of every two seconds.
local slow = plexa.module("SyModuleSeqStep", {rate = 1, gatelen = 1})
slow:setNumSteps(2)
slow:setGate(0, 0)
local loop = plexa.module("SyModuleSampler", {trigger = plexa.output(slow, "gate"), speed = 2, ["end"] = 0.5})
loop:setSamples(frames)
loop:setLoop(1)
local hold = plexa.module("SyModuleVCA", {smp = loop, cv = plexa.output(slow, "gate"), gain = 0.4})
plexa.output(hold, "smp"):setNumChannels(2)
plexa.input(hold, "smp"):setNumChannels(2)

local mix = plexa.module("SyModuleMix4", {level1 = 0.6, level2 = 0.5, level3 = 1, master = 0.8})
for i, player in ipairs({pluck, low, hold}) do
  plexa.input(mix, "smp" .. i):setNumChannels(2)
  plexa.connect(player, 0, mix, "smp" .. i)
end

local out = plexa.module("SyModuleOutFloatArray")
plexa.connect(mix, 0, out, "smp")
return out
