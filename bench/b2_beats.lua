-- b2_beats.lua: a patch. `EVENTS=1 plexa render bench/b2_beats.lua -o null --seconds 60` times it.
-- The voice of B2 (bench/b2_voice.lua) with sparse events: one per beat at 120 bpm, each moving
-- the ladder's resonance between two values, which costs the filter the same either way. With
-- EVENTS=0 the same patch renders without any; bench/events.sh compares the two.
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or "./"
local out = dofile(here .. "b2_voice.lua")
if os.getenv("EVENTS") ~= "0" then
  local ladder = plexa.input(out, "smp"):getConnectionById(0):getModule()
  local q = plexa.input(ladder, "q")
  plexa.tempo(120)
  plexa.every(plexa.beats(1), function(t)
    q:setResetValue(math.floor(t / plexa.beats(1)) % 2 == 0 and 0.5 or 0.45)
  end)
end
return out
