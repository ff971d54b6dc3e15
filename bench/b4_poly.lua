-- b4_poly.lua: a patch. `VOICES=32 plexa render bench/b4_poly.lua -o null --seconds 60 [--block]`.
-- Benchmark B4: N voices (default 32), each a band-limited saw at 55 Hz × 2^(k·s/12) with
-- s = min(1, 64/N) semitones, through its own ladder low-pass (about 1200 Hz, resonance about
-- half); the voices summed × 1/N into a stereo reverb as in B3, at 48000 Hz.
plexa.mixrate(48000)
local function module(class) local m = plexa.new(class); m:init(); return m end
local function set(m, name, v) plexa.input(m, name):setResetValue(v) end

local n = tonumber(os.getenv("VOICES") or "32")
local step = math.min(1, 64 / n)

local reverb = module("SyModuleRevFreeverb")
set(reverb, "roomsize", 0.89)
set(reverb, "damp", 0.85)
set(reverb, "wet", 0.3)
set(reverb, "dry", 0.8)
set(reverb, "width", 0.8)
plexa.output(reverb, "smp"):setNumChannels(2)
plexa.input(reverb, "smp"):setNumChannels(2)   -- stereo in and out: the block fast path
local bus = plexa.input(reverb, "smp")

for k = 0, n - 1 do
  local saw = module("SyModuleOscSawDSFBLIT")
  set(saw, "pitch", 55 * 2 ^ (k * step / 12))
  set(saw, "volume", 0.5)
  local ladder = module("SyModuleFltMoog1")
  set(ladder, "freq", 0.06)
  set(ladder, "q", 0.5)
  plexa.input(ladder, "smp"):connect(saw, 0)
  bus:connect(ladder, 0):setLevel(1 / n)
end

local out = module("SyModuleOutFloatArray")
plexa.input(out, "smp"):connect(reverb, 0)
out:reset()
return out
