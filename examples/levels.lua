-- levels.lua: how an input's reset value, level and offset and the output module's level combine,
-- and that per-sample and block rendering agree. Run it with: plexa run examples/levels.lua
--
-- An input with nothing wired in delivers level x resetValue + offset; the output module writes
-- that, times its own level, into interleaved left/right frames of a float array.

local out = plexa.new("SyModuleOutFloatArray")
out:init()

local smp = plexa.input(out, "smp")
smp:setLevel(2)            -- the input's gain
smp:setOffset(0.25)        -- added after the gain
smp:setResetValue(0.125)   -- 2 x 0.125 + 0.25 = 0.5
out:setLevel(0.5)          -- 0.5 x 0.5 = 0.25 in every element

local frames = plexa.floatarray(2 * 8)     -- 8 stereo frames

for _, mode in ipairs({0, 1}) do           -- 0: sample by sample, 1: one block for all frames
  out:setEnableBlockMode(mode)
  out:calcStereoFloatArray(frames)
  local values = {}
  for i = 0, #frames - 1 do values[#values + 1] = string.format("%g", frames[i]) end
  print(mode == 0 and "per sample:" or "block:     ", table.concat(values, " "))
end

-- The constants the plugin publishes are in plexa.const, e.g. the input clamp modes:
print("clamp modes: none", plexa.const.SYINPUT_CLAMP_NONE, "clip", plexa.const.SYINPUT_CLAMP_CLIP,
      "tanh", plexa.const.SYINPUT_CLAMP_TANH)
