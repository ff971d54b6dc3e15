-- acid_filters_patch.lua: a bass line through the three jittered filters.
-- Render it with: plexa render examples/acid_filters_patch.lua --seconds 4
--
-- A 55 Hz saw goes into the 303-style filter, whose envelope a 5 Hz pulse restarts on every
-- rising edge: each restart throws the cutoff up and lets it glide back down. A gentle ladder
-- low-pass rounds the top off and a biquad high-pass at about 40 Hz takes out the rumble. All
-- three disturb their cutoff a little at every sample, from the plugin's one random sequence,
-- which starts at the same place in every run: renders of the patch are identical.

plexa.mixrate(44100)

local function setting(module, name, value)  -- an unwired input delivers its reset value
  plexa.input(module, name):setResetValue(value)
end

local saw = plexa.new("SyModuleOscSawPure")
saw:init()
setting(saw, "pitch", 55)
setting(saw, "volume", 0.8)

local gate = plexa.new("SyModuleOscPulsePure")      -- +1 / -1: one rising edge per cycle
gate:init()
setting(gate, "pitch", 5)

local acid = plexa.new("SyModuleFlt303")
acid:init()
setting(acid, "freq", 0.35)                        -- cutoff term without the envelope
setting(acid, "q", 0.8)                            -- resonance
setting(acid, "envmod", 1.2)                       -- how far each restart throws the cutoff
setting(acid, "envdecay", 0.15)                    -- down to a tenth in 2.3 x 0.15 + 0.2 s
plexa.connect(saw, "smp", acid, "smp")
plexa.connect(gate, "smp", acid, "trigger")

local ladder = plexa.new("SyModuleFltMoog1")
ladder:init()
setting(ladder, "type", plexa.choices.SyModuleFltMoog1.type.lowpass)
setting(ladder, "freq", 0.7)                       -- a fraction of the band: -3 dB near 18.9 kHz
setting(ladder, "q", 0.2)
plexa.connect(acid, "smp", ladder, "smp")

local highpass = plexa.new("SyModuleFltBiquadRBJ")
highpass:init()
setting(highpass, "type", plexa.choices.SyModuleFltBiquadRBJ.type.highpass)  -- plexa describe lists all 7
setting(highpass, "freq", 40 / (44100 / 4))        -- 1 stands for a quarter of the mix rate
setting(highpass, "q", 0.5)
plexa.connect(ladder, "smp", highpass, "smp")

local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(highpass, "smp", out, "smp")         -- the mono filter output feeds both channels
out:setLevel(0.7)

return out
