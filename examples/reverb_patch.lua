-- reverb_patch.lua: a saw ducked by a compressor, then put in a room.
-- Render it with: plexa render examples/reverb_patch.lua   (writes reverb_patch.wav)
--
-- The compressor listens to its side chain "smpctl", here a slow sine: whenever that swells
-- above the threshold, the saw is pulled down and comes back after the release, a pumping
-- rhythm at twice the sine's rate. Its console lines ("xxx comp ...") mark each attack.
-- The reverb is stereo on its output: its right channel's filters are longer than its left's,
-- so a mono source comes out wide.

plexa.mixrate(44100)

local saw = plexa.new("SyModuleOscSawPure")
saw:init()
plexa.input(saw, "pitch"):setResetValue(110)
plexa.input(saw, "volume"):setResetValue(0.4)

local lfo = plexa.new("SyModuleOscSinePure")       -- the side chain: 1 Hz, so two swells a second
lfo:init()
plexa.input(lfo, "pitch"):setResetValue(1)

local comp = plexa.new("SyModuleDRCCompressor")
comp:init()
plexa.connect(saw, "smp", comp, "smp")
plexa.connect(lfo, "smp", comp, "smpctl")
plexa.input(comp, "threshold"):setResetValue(0.5)
plexa.input(comp, "ratio"):setResetValue(6)
plexa.input(comp, "attackspd"):setResetValue(10)    -- milliseconds
plexa.input(comp, "releasespd"):setResetValue(200)

local rev = plexa.new("SyModuleRevFreeverb")
rev:init()
plexa.connect(comp, "smp", rev, "smp")
plexa.output(rev, "smp"):setNumChannels(2)         -- left and right
plexa.input(rev, "roomsize"):setResetValue(0.8)
plexa.input(rev, "wet"):setResetValue(0.25)
plexa.input(rev, "dry"):setResetValue(0.35)

local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(rev, "smp", out, "smp")
out:reset()                                       -- every module upstream starts clean

return out
