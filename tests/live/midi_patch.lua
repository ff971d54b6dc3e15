-- A three-voice instrument on MIDI channel 2. With score=FILE.lua it plays the notes that file
-- lists ({time, duration, note, velocity 0 ... 127}) from a score instead, so that a MIDI file
-- and the same notes from a score can be compared.
plexa.mixrate(48000)
local synth = plexa.instrument{voices = 3, build = function()
  local saw = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0})
  local amp = plexa.envelope{attack = 0.003, decay = 0.05, sustain = 0.6, release = 0.02, target = {saw, "volume"}}
  return {output = saw, pitch = {saw, "pitch"}, gate = amp}
end}
local out = plexa.module("SyModuleOutFloatArray")
synth:into(out)
plexa.tail(0.25)
if plexa.args.score then
  for _, n in ipairs(dofile(plexa.args.score)) do synth:note(n[1], n[2], n[3], n[4] / 127) end
else
  synth:midi(2)
  -- Another channel's notes and the other kinds reach their own bindings only.
  local seen = {cc = 0, pitchbend = 0}
  plexa.midi.on("cc", function(ch, controller, value) seen.cc = seen.cc + 1 end)
  plexa.midi.on("pitchbend", function(ch, bend) seen.pitchbend = seen.pitchbend + 1 end)
  plexa.midi.on("noteoff", function() end)
  plexa._aftermidi = seen
end
return out
