-- saw_and_sample.lua: a patch. `plexa render examples/saw_and_sample.lua` renders it.
--
-- A band-limited sawtooth bass under a plucked-string sample that loops once per half second.
-- The sample comes from an audio file (examples/samples/pluck.wav, made by make_pluck.py):
-- plexa.loadsamples reads it into a float array of stereo frames, and the external-sample module
-- plays that array frame by frame, in a loop.

plexa.mixrate(44100)

-- The folder this script lives in, so the sample is found from anywhere.
local here = debug.getinfo(1, "S").source:match("^@(.*[/\\])") or "./"

local function module(class)
  local m = plexa.new(class)
  m:init()
  return m
end

-- Bass: the DSF sawtooth has no harmonics above half the mix rate, so a low note stays clean.
local bass = module("SyModuleOscSawDSFBLIT")
plexa.input(bass, "pitch"):setResetValue(55)
plexa.input(bass, "volume"):setResetValue(0.25)

-- The sample player. It has no inputs: its stereo output "smp" plays the attached frames.
local pluck = module("SyModuleExtSample")
local frames, rate = plexa.loadsamples(here .. "samples/pluck.wav")
print(("pluck.wav: %d frames at %d Hz"):format(#frames // 2, rate))
plexa.output(pluck, "smp"):setLevel(0.6)

-- An outside object can stand for the sample's source (its "audio generator"): any object with a
-- "name" field. Naming the module then names the generator too.
local generator = plexa.record{ name = "" }
pluck:uiSetAudioGenerator(generator)
pluck:uiSetAudioGeneratorId(7)
pluck:setName("pluck")
print("generator name:", generator.name)

local out = module("SyModuleOutFloatArray")
local smp = plexa.input(out, "smp")
smp:connect(bass, 0)
smp:connect(pluck, 0)

-- reset returns the whole patch to its start; it also detaches the sample player's frames, so
-- they are attached after it.
out:reset()
pluck:setSamples(frames)
return out
