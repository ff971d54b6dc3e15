-- An instrument on MIDI channel 1 that also tells on stderr at what time each note-on ran
-- ("note NOTE at SECONDS"), for the live MIDI test.
plexa.mixrate(48000)
local keys = plexa.instrument{voices = 4, build = function()
  local saw = plexa.module("SyModuleOscSawDSFBLIT", {volume = 0})
  local amp = plexa.envelope{attack = 0.005, decay = 0.1, sustain = 0.6, release = 0.1, target = {saw, "volume"}}
  return {output = saw, pitch = {saw, "pitch"}, gate = amp}
end}
local out = plexa.module("SyModuleOutFloatArray")
keys:into(out)
keys:midi(1)
plexa.midi.on("note", function(channel, note)
  io.stderr:write(string.format("note %d at %.6f\n", note, plexa.now()))
end)
return out
