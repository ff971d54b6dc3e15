-- pad.lua: slow chords on a pad of detuned saws, through the reverb, from a score.
-- Render it with: plexa render examples/pad.lua      (about 17 s: four chords and the reverb's tail)
--
-- An instrument of eight voices. Each voice is two band-limited saws a few cents apart (their
-- beating is the pad's shimmer) into a gentle ladder low-pass; a slow envelope on the filter's
-- input level swells each note in and lets it fade out. Every voice's output is wired into the
-- reverb, scaled by its note's velocity. The score holds four chords of four notes, a bar each:
-- C major seventh, A minor seventh, F major seventh, G with a suspended fourth.

plexa.mixrate(44100)
plexa.tempo(70)
plexa.tail(4)                                -- the last release and the reverb's tail

local pad = plexa.instrument{voices = 8, build = function()
  local low = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0.5})
  local high = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0.5})
  local filter = plexa.module("SyModuleFltMoog1", {freq = 0.16, q = 0.3})
  plexa.chain(low, filter)
  plexa.chain(high, filter)                  -- an input sums its wires
  plexa.input(filter, "smp"):setLevel(0)     -- silent until a note
  local swell = plexa.envelope{attack = 0.8, decay = 1, sustain = 0.7, release = 1.6,
                               target = {filter, "smp", "level"}}
  local function pitch(hz)                   -- 7 cents below and above the note
    plexa.input(low, "pitch"):setResetValue(hz * 2 ^ (-7 / 1200))
    plexa.input(high, "pitch"):setResetValue(hz * 2 ^ (7 / 1200))
  end
  return {output = filter, pitch = pitch, gate = swell}
end}

local reverb = plexa.module("SyModuleRevFreeverb", {roomsize = 0.92, damp = 0.4, wet = 0.45, dry = 0.35, width = 1})
plexa.output(reverb, "smp"):setNumChannels(2)  -- the reverb's left and right
pad:into(reverb)

local chords = {
  {"C3", "E3", "G3", "B3"},
  {"A2", "C3", "E3", "G3"},
  {"F2", "A2", "C3", "E3"},
  {"G2", "C3", "D3", "G3"},
}
local score = {}
for bar, chord in ipairs(chords) do
  for _, note in ipairs(chord) do
    score[#score + 1] = {(bar - 1) * 4, pad, 3.6, note, 0.3}  -- beats: time, duration; then pitch, velocity
  end
end
plexa.score(score, {beats = true})

local out = plexa.module("SyModuleOutFloatArray")
plexa.chain(reverb, out)
out:setLevel(0.8)
return out
