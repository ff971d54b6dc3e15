-- drums.lua: a two-bar drum pattern from noise, a sine and envelopes: kick, snare and hi-hats.
-- Render it with: plexa render examples/drums.lua      (about 11.5 s: two bars twice, then the tail)
--
-- Kick: a sine whose pitch falls from 160 Hz to 45 Hz at every hit while its volume dies away.
-- Snare: noise through a band-pass around 1.8 kHz over a short 190 Hz tone. Hi-hats: the same
-- noise through a high-pass at 7 kHz, closed (short) or open (long). Each sound is an envelope on
-- an input's level or reset value, started at its steps: "x" a hit, "o" an open hat. The
-- envelopes update every 8 frames: the kick's fast fall stepped every 32 would buzz at 1.4 kHz.

plexa.mixrate(44100)
plexa.tempo(100)
plexa.controlperiod(8)

local out = plexa.module("SyModuleOutFloatArray")
local function mix(module, level) plexa.connect(module, 0, out, "smp", level) end
local function hz(f) return f / (44100 / 4) end  -- the biquad's freq: 1 is a quarter of the mix rate

-- An envelope that only decays: a hit jumps to `peak` and falls to `rest` in `decay` seconds.
local function hit(decay, target, peak, rest)
  return plexa.envelope{attack = 0, decay = decay, sustain = 0, release = 0, peak = peak or 1,
                        rest = rest or 0, curve = -4, target = target}
end

local kick = plexa.module("SyModuleOscSinePure", {volume = 0, pitch = 45})
mix(kick, 0.9)
local kickPitch = hit(0.06, {kick, "pitch"}, 160, 45)
local kickBody = hit(0.4, {kick, "volume"})

local noise = plexa.module("SyModuleOscNoise1")
local snare = plexa.module("SyModuleFltBiquadRBJ", {smp = noise, type = 2, freq = hz(1800), q = 0.7})
plexa.input(snare, "smp"):setLevel(0)
mix(snare, 0.7)
local snareNoise = hit(0.18, {snare, "smp", "level"})
local tone = plexa.module("SyModuleOscSinePure", {volume = 0, pitch = 190})
mix(tone, 0.4)
local snareTone = hit(0.08, {tone, "volume"})

local hats = plexa.module("SyModuleFltBiquadRBJ", {smp = noise, type = 1, freq = hz(7000), q = 0.5})
plexa.input(hats, "smp"):setLevel(0)
mix(hats, 0.35)
local closedHat = hit(0.05, {hats, "smp", "level"})
local openHat = hit(0.35, {hats, "smp", "level"})

local pattern = {
  {"x.....x.x.....x.x.....x.x...x...", {kickPitch, kickBody}},
  {"....x.......x.......x.......x.xx", {snareNoise, snareTone}},
  {"x.x.x.x.x.x.x.o.x.x.x.x.x.x.xxo.", {closedHat}},
}
local step = plexa.beats(1 / 4)
for round = 0, 1 do
  for _, row in ipairs(pattern) do
    local steps, envelopes = row[1], row[2]
    for i = 1, #steps do
      local c = steps:sub(i, i)
      local t = (round * #steps + i - 1) * step
      if c == "x" then
        for _, env in ipairs(envelopes) do env:on(t) end
      elseif c == "o" then
        openHat:on(t)
      end
    end
  end
end

out:setLevel(0.55)
return out
