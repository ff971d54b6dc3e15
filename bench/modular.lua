-- modular.lua: the envelope, amplifier, panner, sequencer, sample player and mixer in one patch.
-- Render it with: plexa render bench/modular.lua -o null --block
--
-- For measuring their own block loops: with FORCE=1 in the environment the six compute frame by
-- frame in block renders too (setEnableForceSampleExactMode), with the same bits. Compare, e.g.,
--   valgrind --tool=callgrind build/plexa render bench/modular.lua -o null --seconds 10 --block
--   FORCE=1 valgrind --tool=callgrind build/plexa render bench/modular.lua -o null --seconds 10 --block
plexa.mixrate(48000)
local noise = plexa.module("SyModuleOscNoise1")
local seq = plexa.module("SyModuleSeqStep", {rate = 8, gatelen = 0.5})
local env = plexa.module("SyModuleEnvADSR", {gate = plexa.output(seq, "gate"), attack = 0.002, decay = 0.1, sustain = 0.3})
local vca = plexa.module("SyModuleVCA", {smp = noise, cv = env})
local pan = plexa.module("SyModulePan", {smp = vca, pan = 0.3})
local frames = plexa.floatarray(2 * 4800)
for i = 0, #frames - 1 do frames[i] = math.sin(i * 0.01) end
local smpl = plexa.module("SyModuleSampler", {trigger = plexa.output(seq, "gate"), speed = 0.75})
smpl:setSamples(frames)
local mix = plexa.module("SyModuleMix4", {level1 = 0.5, level2 = 0.5})
plexa.input(mix, "smp1"):setNumChannels(2)
plexa.input(mix, "smp2"):setNumChannels(2)
plexa.connect(pan, 0, mix, "smp1")
plexa.connect(smpl, 0, mix, "smp2")
if os.getenv("FORCE") == "1" then for _, m in ipairs({seq, env, vca, pan, smpl, mix}) do m:setEnableForceSampleExactMode(1) end end
local out = plexa.module("SyModuleOutFloatArray")
plexa.connect(mix, 0, out, "smp")
return out
