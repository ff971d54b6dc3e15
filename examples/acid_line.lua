-- acid_line.lua: a 16-step acid line on the 303-style filter, retriggered on every note.
-- Render it with: plexa render examples/acid_line.lua      (about 9.5 s: the line, then its tail)
--
-- One voice: a band-limited saw into the 303-style filter. Each note sets the saw's pitch, pulses
-- the filter's trigger (its envelope throws the cutoff up and lets it glide back down) and runs a
-- short volume envelope, so the rests are silent; accented steps play louder and longer. The
-- pattern plays four times while the filter's cutoff ramps open over two bars and closes again
-- over the next two.

plexa.mixrate(44100)
plexa.tempo(128)

local filter
local acid = plexa.instrument{voices = 1, build = function()
  local saw = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0})
  filter = plexa.module("SyModuleFlt303", {smp = saw, freq = 0.15, q = 0.85, envmod = 1.2, envdecay = 0.1})
  local amp = plexa.envelope{attack = 0.003, decay = 0.12, sustain = 0.7, release = 0.02, target = {saw, "volume"}}
  return {output = filter, pitch = {saw, "pitch"}, gate = {plexa.input(filter, "trigger"), amp}}
end}

local out = plexa.module("SyModuleOutFloatArray")
acid:into(plexa.input(out, "smp"))
out:setLevel(0.5)

-- note, accent (false: a rest)
local steps = {
  {"A1", true}, {"A1"}, {"A2"}, false, {"A1"}, {"C2", true}, {"A1"}, {"G1"},
  {"A1", true}, false, {"E2"}, {"A1"}, {"D2", true}, {"A1"}, {"C2"}, {"G2"},
}
local step = plexa.beats(1 / 4)  -- sixteenth notes
for bar = 0, 3 do
  for i, s in ipairs(steps) do
    if s then
      local accent = s[2]
      acid:note((bar * 16 + i - 1) * step, step * (accent and 0.9 or 0.5), s[1], accent and 1 or 0.6)
    end
  end
end

plexa.ramp({filter, "freq"}, 0.6, 32 * step)                              -- open over two bars
plexa.at(32 * step, function() plexa.ramp({filter, "freq"}, 0.15, 32 * step) end)  -- and close

return out
