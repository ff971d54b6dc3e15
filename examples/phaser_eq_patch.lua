-- phaser_eq_patch.lua: a saw through the six-stage phaser, then shaped by the three-band
-- equaliser. Render it with: plexa render examples/phaser_eq_patch.lua
--
-- The phaser's LFO sweeps its notches between `freqlo` and `freqhi` at `rate` Hz; `feedback`
-- deepens them and `depth` sets how much of the swept signal is mixed onto the dry one. The
-- equaliser splits at its two corners and weights the low, middle and high bands.

plexa.mixrate(44100)

local function module(class)
  local m = plexa.new(class)
  m:init()
  return m
end

local saw = module("SyModuleOscSawPure")
plexa.input(saw, "pitch"):setResetValue(110)
plexa.input(saw, "volume"):setResetValue(0.3)

local phaser = module("SyModuleFltPhaser6St")
plexa.input(phaser, "freqlo"):setResetValue(300)    -- the sweep's lower corner, Hz
plexa.input(phaser, "freqhi"):setResetValue(3000)   -- and its upper one
plexa.input(phaser, "rate"):setResetValue(0.4)      -- one sweep every 2.5 seconds
plexa.input(phaser, "feedback"):setResetValue(0.6)
plexa.input(phaser, "depth"):setResetValue(0.8)
plexa.connect(saw, "smp", phaser, "smp")

local eq = module("SyModuleEQ3")
plexa.input(eq, "freqlo"):setResetValue(250)        -- below: the low band
plexa.input(eq, "freqhi"):setResetValue(4000)       -- above: the high band
plexa.input(eq, "gainlo"):setResetValue(1.4)        -- a little more body
plexa.input(eq, "gainmid"):setResetValue(1.0)
plexa.input(eq, "gainhi"):setResetValue(0.5)        -- and less fizz
plexa.connect(phaser, "smp", eq, "smp")

local out = module("SyModuleOutFloatArray")
plexa.connect(eq, "smp", out, "smp")                -- mono into the stereo input: both channels
return out
