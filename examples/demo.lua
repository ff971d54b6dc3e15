-- demo.lua: the main-job patch. `plexa render examples/demo.lua` renders it to demo.wav.
--
-- Three voices of an A minor chord, each a different oscillator, with slow movement wired in
-- from low-frequency oscillators:
--   * a 110 Hz pulse (oversampled, so softer edges) whose pulse width a 0.25 Hz sine sweeps,
--   * a 220 Hz sine with a gentle 5 Hz vibrato,
--   * a 261.6 Hz triangle whose volume a 0.5 Hz sine swells (tremolo).
-- A patch script builds modules, wires them and returns its SyModuleOutFloatArray; plexa render
-- then pulls the whole patch through it, frame by frame (or block by block with --block).

plexa.mixrate(44100)               -- every module created from here on runs at 44.1 kHz

-- A module with its ports declared; `init` declares them, `reset` fills them with their
-- reset values.
local function module(class)
  local m = plexa.new(class)
  m:init()
  return m
end

local function lfo(hz)
  local m = module("SyModuleOscSinePure")
  plexa.input(m, "pitch"):setResetValue(hz)
  return m
end

-- Bass: pulse width swept between 0.2 and 0.8. A wire scales its source by its level and adds
-- its offset, so the LFO's -1 ... 1 arrives as 0.5 +- 0.3.
local bass = module("SyModuleOscPulsePureOversample")
plexa.input(bass, "pitch"):setResetValue(110)
plexa.input(bass, "volume"):setResetValue(0.2)
local pwm = plexa.input(bass, "pulsewidth"):connect(lfo(0.25), 0)
pwm:setLevel(0.3)
pwm:setOffset(0.5)

-- Middle: a sine with vibrato. A connected input takes the sum of its wires (its reset value is
-- only used while nothing is wired in), so the wire carries the centre pitch as its offset.
local mid = module("SyModuleOscSinePure")
plexa.input(mid, "volume"):setResetValue(0.3)
local vibrato = plexa.input(mid, "pitch"):connect(lfo(5), 0)
vibrato:setLevel(2)                -- +- 2 Hz
vibrato:setOffset(220)

-- Top: a triangle whose volume swells between 0.05 and 0.25.
local top = module("SyModuleOscTriPure")
plexa.input(top, "pitch"):setResetValue(261.63)
local swell = plexa.input(top, "volume"):connect(lfo(0.5), 0)
swell:setLevel(0.1)
swell:setOffset(0.15)

-- The output module sums every wire into its stereo input "smp"; a mono source feeds both
-- channels.
local out = module("SyModuleOutFloatArray")
local smp = plexa.input(out, "smp")
smp:connect(bass, 0)
smp:connect(mid, 0)
smp:connect(top, 0)
out:setLevel(0.9)

out:reset()                        -- resets the output and everything upstream of it
return out
