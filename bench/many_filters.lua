-- many_filters.lua: a patch. What a patch of many filters holds in memory:
--   /usr/bin/time -v build/plexa render bench/many_filters.lua -o null --seconds 0.1 --block -- count=3000
-- ("Maximum resident set size"). A chain of `count` biquad low-passes (or 303s with
-- class=SyModuleFlt303) after a 220 Hz square, at 48000 Hz.
local count = math.tointeger(plexa.args.count or 3000)
local class = plexa.args.class or "SyModuleFltBiquadRBJ"
plexa.mixrate(48000)
local function module(name) local m = plexa.new(name); m:init(); return m end
local function set(m, name, v) plexa.input(m, name):setResetValue(v) end

local last = module("SyModuleOscPulsePure")
set(last, "pitch", 220)
set(last, "volume", 0.5)
for _ = 1, count do
  local f = module(class)
  set(f, "freq", 0.5)
  plexa.input(f, "smp"):connect(last, 0)
  last = f
end

local out = module("SyModuleOutFloatArray")
plexa.input(out, "smp"):connect(last, 0)
out:reset()
return out
