-- seq_bass.lua: a sequenced bass line made the modular way: a step sequencer plays a saw through
-- the 303-style filter, its gate retriggers the filter and an envelope on an amplifier.
-- Render it with: plexa render examples/seq_bass.lua      (10 s: the line five times)
--
-- The sequencer holds sixteen steps, each a pitch in Hz and a gate switch, and runs on its own
-- clock, eight steps a second (sixteenth notes at 120 bpm). Its value output sets the saw's pitch,
-- its gate output restarts the filter's envelope and opens an ADSR envelope, which an amplifier
-- applies to the filtered saw, so the rests are silent. The saw's pitch and the filter's trigger
-- are block-rate inputs (one value per block in block renders); switched to sample-exact mode they
-- follow the sequencer frame by frame in block renders too.

plexa.mixrate(44100)

local function hz(note) return 440 * 2 ^ ((note - 69) / 12) end

-- MIDI note numbers; 0 is a rest.
local line = {33, 33, 45, 0, 33, 36, 33, 31, 33, 0, 40, 33, 38, 33, 36, 43}
local seq = plexa.module("SyModuleSeqStep", {rate = 8, gatelen = 0.55})
seq:setNumSteps(#line)
for i, note in ipairs(line) do
  seq:setStep(i - 1, note > 0 and hz(note) or hz(33))
  seq:setGate(i - 1, note > 0 and 1 or 0)
end

local saw = plexa.module("SyModuleOscSawDSFBLIT", {pitch = plexa.output(seq, "smp"), volume = 0.8})
plexa.input(saw, "pitch"):setMode(plexa.const.SYPORT_MODE_SE)

local filter = plexa.module("SyModuleFlt303", {smp = saw, freq = 0.2, q = 0.8, envmod = 1.1, envdecay = 0.08,
                                              trigger = plexa.output(seq, "gate")})
plexa.input(filter, "trigger"):setMode(plexa.const.SYPORT_MODE_SE)

local env = plexa.module("SyModuleEnvADSR", {gate = plexa.output(seq, "gate"), attack = 0.003, decay = 0.1,
                                             sustain = 0.6, release = 0.03})
local vca = plexa.module("SyModuleVCA", {smp = filter, cv = env})

local out = plexa.module("SyModuleOutFloatArray")
plexa.connect(vca, 0, out, "smp", 0.6)
return out
