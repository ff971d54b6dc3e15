-- delay_patch.lua: a gated sine through a chorus and an echo.
-- Render it with: plexa render examples/delay_patch.lua --seconds 4
--
-- SyModuleDlyModulate sweeps a second tap around a short delay with a sine LFO (a chorus);
-- SyModuleDlySimple then repeats the result as a fading echo. Both keep up to 48000 cells per
-- channel, so at 44.1 kHz the longest delay is about 1.09 s.

plexa.mixrate(44100)

-- The source: a 330 Hz sine, switched on and off by a slow square wave used as its volume.
local gate = plexa.new("SyModuleOscPulsePure")
gate:init()
plexa.input(gate, "pitch"):setResetValue(1.5)    -- 1.5 notes a second
plexa.input(gate, "volume"):setResetValue(0.5)
plexa.output(gate, "smp"):setOffset(0.5)          -- -0.5 ... 0.5 becomes 0 ... 1

local tone = plexa.new("SyModuleOscSinePure")
tone:init()
plexa.input(tone, "pitch"):setResetValue(330)
plexa.connect(gate, "smp", tone, "volume", 0.4)

-- Chorus: a 12 ms delay whose second tap swings by a third of that at 0.8 Hz.
local chorus = plexa.new("SyModuleDlyModulate")
chorus:init()
plexa.connect(tone, "smp", chorus, "smp")
plexa.input(chorus, "millisec"):setResetValue(12)
plexa.input(chorus, "depth"):setResetValue(0.33)
plexa.input(chorus, "speed"):setResetValue(0.8)
plexa.input(chorus, "modamount"):setResetValue(0.6)
plexa.input(chorus, "dlyamount"):setResetValue(0.3)
plexa.input(chorus, "feedback"):setResetValue(0.2)
plexa.input(chorus, "amount"):setResetValue(0.5)  -- half dry, half wet

-- Echo: every 300 ms, each repeat at 45 % of the one before, slowly dulled by "dampen".
local echo = plexa.new("SyModuleDlySimple")
echo:init()
plexa.connect(chorus, "smp", echo, "smp")
plexa.input(echo, "millisec"):setResetValue(300)
plexa.input(echo, "feedback"):setResetValue(0.45)
plexa.input(echo, "amount"):setResetValue(0.4)
plexa.input(echo, "dampen"):setResetValue(0.2)

local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(echo, "smp", out, "smp")
out:reset()                                        -- fills every input with its reset value
return out
