-- demo.lua: the main-job patch. `plexa render examples/demo.lua` renders it to demo.wav.
--
-- A patch script builds modules, wires them and returns its SyModuleOutFloatArray; plexa render
-- then pulls the whole patch through that output module, frame by frame or block by block.
--
-- This plugin build has only the patch-graph classes: the output module and its ports. So this
-- patch is honest and small: the output module fed by a constant (its input's reset value), a
-- quiet DC level you will see on a meter rather than hear. The oscillators arrive with the sound
-- sources; then this patch becomes a real tone (a sine wired into "smp", as docs/guide.md shows).

plexa.mixrate(44100)                       -- every module created from here on runs at 44.1 kHz

local out = plexa.new("SyModuleOutFloatArray")
out:init()                                 -- declares the stereo input "smp"

local smp = plexa.input(out, "smp")
smp:setResetValue(0.25)                    -- what an input delivers while nothing is wired in
out:setLevel(0.5)                          -- the output module's own gain: 0.25 x 0.5 = 0.125

return out
