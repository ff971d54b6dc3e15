-- The filters' cutoffs as a musician measures them: for each value of a filter's freq input, the
-- mean impulse response of many impulses (the filters jitter their coefficients at every sample)
-- at 48000 Hz with the resonance at its lowest, its gain against the pass band (the gain at 0 Hz)
-- and the frequency where that falls 3 dB. Beside it, the frequency the class's notes give for
-- the value (plexa._portunit), and the measured gain there.
--
--   plexa run tests/cli/cutoffs.lua              every filter's table
--   plexa run tests/cli/cutoffs.lua -- SyModuleFlt303
local kRate = 48000
local kImpulses = 256

local cases = {
  SyModuleFltBiquadRBJ = {frames = 8192, values = {0.005, 0.01, 0.05, 0.1, 0.25, 0.5, 0.75, 1}},
  SyModuleFltMoog1 = {frames = 4096, values = {0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7}},
  SyModuleFlt303 = {frames = 4096, values = {0, 0.1, 0.2, 0.3, 0.5, 0.7, 1}},
}
local order = {"SyModuleFltBiquadRBJ", "SyModuleFltMoog1", "SyModuleFlt303"}

-- The mean response of kImpulses impulses, each from a reset, as plexa plot measures it.
local function meanImpulse(className, value, frames)
  plexa.seed(1)
  plexa.mixrate(kRate)
  -- A setting in units through the host's helper, a number as it is.
  local module = plexa.module(className, {freq = value})
  local out = plexa.new("SyModuleOutFloatArray")
  out:init()
  out:setMixRate(kRate)
  out:setLevel(1)
  out:getInputByName("smp"):connect(module, 0)
  local smp = module:getInputByName("smp")
  local one, rest = plexa.floatarray(2), plexa.floatarray(2 * (frames - 1))
  local sum = {}
  for k = 1, frames do sum[k] = 0 end
  for _ = 1, kImpulses do
    out:reset()
    smp:setResetValue(1)
    out:calcStereoFloatArray(one)
    smp:setResetValue(0)
    out:calcStereoFloatArray(rest)
    sum[1] = sum[1] + one[0]
    for k = 2, frames do sum[k] = sum[k] + rest[2 * (k - 2)] end
  end
  for k = 1, frames do sum[k] = sum[k] / kImpulses end
  plexa.delete(out)
  plexa.delete(module)
  plexa.delete(one)
  plexa.delete(rest)
  return sum
end

local function gainAt(h, hz) return plexa._response(h, kRate, {hz})[1] end

-- The first frequency from 1 Hz up where the gain falls to the pass band's over the square root
-- of 2; nil when it never does below half the rate.
local function minus3dB(h, band)
  local edge = band / math.sqrt(2)
  local lo, hi = 1, nil
  for k = 1, 400 do
    local f = 1 * (kRate / 2) ^ (k / 400)
    if gainAt(h, f) < edge then
      hi = f
      break
    end
    lo = f
  end
  if hi == nil then return nil end
  for _ = 1, 40 do
    local mid = math.sqrt(lo * hi)
    if gainAt(h, mid) < edge then hi = mid else lo = mid end
  end
  return math.sqrt(lo * hi)
end

local only = arg and arg[1]
print(string.format("%-22s %6s %10s %10s %9s", "class", "freq", "page Hz", "-3 dB Hz", "dB there"))
for _, className in ipairs(order) do
  if only == nil or only == className then
    local c = cases[className]
    for _, v in ipairs(c.values) do
      local h = meanImpulse(className, v, c.frames)
      local band = 0
      for k = 1, #h do band = band + h[k] end
      band = math.abs(band)
      local measured = minus3dB(h, band)
      local page = plexa._portunit(className, "freq", v, kRate)
      local there = page and page < kRate / 2 and 20 * math.log(gainAt(h, page) / band, 10) or 0 / 0
      print(string.format("%-22s %6g %10.1f %10s %9.2f", className, v, page or 0 / 0,
        measured and string.format("%.1f", measured) or "open", there))
    end
  end
end

-- Settings in Hz: the gain there against the pass band.
print(string.format("%-22s %10s %9s", "class", "freq", "dB there"))
for _, className in ipairs(order) do
  if only == nil or only == className then
    for _, setting in ipairs({"100Hz", "1000Hz"}) do
      local h = meanImpulse(className, setting, cases[className].frames)
      local band = 0
      for k = 1, #h do band = band + h[k] end
      local hz = tonumber(setting:match("^(%d+)"))
      print(string.format("%-22s %10s %9.2f", className, setting, 20 * math.log(gainAt(h, hz) / math.abs(band), 10)))
    end
  end
end
