-- arpeggio.lua: a patch. `plexa render examples/arpeggio.lua` renders it; arpeggio.py builds the
-- same patch in Python, and the two render the same bits.
--
-- A two-voice sawtooth arpeggio at 132 bpm (A minor, then G major, two bars) through a resonant
-- ladder low-pass whose cutoff opens exponentially over the phrase. Each voice's volume follows
-- its own envelope; every two beats the resonance changes between 0.6 and 0.3.

plexa.mixrate(48000)
plexa.tempo(132)

local out = plexa.module("SyModuleOutFloatArray")
local ladder = plexa.module("SyModuleFltMoog1", {freq = 0.02, q = 0.6})
plexa.connect(ladder, 0, out, 0)

local lead = plexa.instrument{voices = 2, build = function(voice)
  local saw = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0})
  local env = plexa.envelope{attack = 0.005, decay = 0.12, sustain = 0.4, release = 0.15,
                             target = plexa.input(saw, "volume")}
  return {output = saw, pitch = plexa.input(saw, "pitch"), gate = env}
end}
lead:into(plexa.input(ladder, "smp"))

-- Sixteen eighth notes, each 0.4 beats long, at velocity 0.8.
local notes = {"A2", "C3", "E3", "A3", "G2", "B2", "D3", "G3"}
local score = {}
for k = 0, 15 do score[#score + 1] = {k * 0.5, lead, 0.4, notes[k % 8 + 1], 0.8} end
plexa.score(score, {beats = true})

plexa.ramp(plexa.input(ladder, "freq"), 0.12, plexa.beats(8), "exp")

local open = true
plexa.every(plexa.beats(2), function()
  open = not open
  plexa.input(ladder, "q"):setResetValue(open and 0.6 or 0.3)
end, plexa.beats(2), plexa.beats(8))

out:reset()
return out
