-- shaper_patch.lua: a sine folded by the bouncing waveshaper, then ring-modulated by a second,
-- slower sine. Render it with: plexa render examples/shaper_patch.lua
--
-- An I/O module holds the patch's two settings as reset values, so a script (or a user
-- interface) changes them in one place: "#1" the fold's drive, "#2" the ring modulator's amount.

plexa.mixrate(44100)

local function sine(hz, volume)
  local osc = plexa.new("SyModuleOscSinePure")
  osc:init()
  plexa.input(osc, "pitch"):setResetValue(hz)
  plexa.input(osc, "volume"):setResetValue(volume)
  return osc
end

local settings = plexa.new("SyModuleIO")
settings:init()
settings:setNumInputs(2)
settings:setNumOutputs(2)
plexa.input(settings, "#1"):setResetValue(0.75)   -- drive: 1 + 0.75 x 4 = 4 (wire level and offset)
plexa.input(settings, "#2"):setResetValue(0.6)    -- amount: 60% product, 40% dry

local fold = plexa.new("SyModuleWSHardBounce")
fold:init()
plexa.connect(sine(110, 0.8), "smp", fold, "smp")
plexa.connect(settings, "#1", fold, "drive", 4):setOffset(1)
plexa.input(fold, "damping"):setResetValue(0.7)    -- keep 70% of the overshoot at each bounce

local ring = plexa.new("SyModuleWSRingModulator")
ring:init()
plexa.connect(fold, "smp", ring, "smp")
plexa.connect(sine(3.5, 1), "smp", ring, "smp2")
plexa.connect(settings, "#2", ring, "amount")

local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(ring, "smp", out, "smp")
out:setLevel(0.5)

return out
