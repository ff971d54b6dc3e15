-- The port reference: for every module class of the plugin, what each input and output does, its
-- unit and how its number maps to sound, the named values of inputs that choose between a few
-- things (plexa.choices), and the values the module's own settings have after init. This is
-- documentation kept in the host as data; the binding itself learns the ports from the plugin, and
-- a test checks every table here against the plugin's ports (names, count, mode, range, reset
-- value, channels), so a renamed or missing port fails the tests.
--
-- The value -> Hz tables of the filters' cutoffs at 48 kHz come from tests/cli/port_tables.py,
-- which computes them from the modules' formulas.

local plexa = plexa
local raise = plexa._raise

local SE, BE = 0, 1
local reference = {}

-- A port: {name, mode, min, max, reset, meaning, unit = ..., choices = {name = value}, rows = {...}}
-- (inputs) or {name, mode, meaning, unit = ...} (outputs); channels is 1 unless given.
local function class(name, entry)
  entry.inputs = entry.inputs or {}
  entry.outputs = entry.outputs or {}
  reference[name] = entry
end

local kSignal = "signal"

-- --- oscillators --------------------------------------------------------------------------------

local function oscillator(summary, pitchMin, syncMode, phaseMeaning, extra)
  local inputs = {
    {"volume", BE, -4, 4, 1, "amplitude; negative values invert the wave", unit = "factor"},
    {"pitch", BE, pitchMin, 2000, 440,
      "frequency; with setEnableLinear(1) and a table set by setFreqTable, a note number 0 .. 127 "
      .. "looked up in that table; negative runs the wave backwards", unit = "Hz"},
    {"phase", BE, 0, 1, 0, phaseMeaning, unit = phaseMeaning:match("^radians") and "radians" or "cycles"},
  }
  if extra then inputs[#inputs + 1] = extra end
  inputs[#inputs + 1] = {"sync", syncMode, 0, 1, 0,
    "restarts the cycle while above 0 (with setEnableSyncZeroX(1): when its sign changes)", unit = "trigger"}
  return {
    summary = summary,
    inputs = inputs,
    outputs = {
      {"smp", SE, "the wave, volume x -1 .. 1", unit = kSignal},
      {"sync", SE, "1 in a step where the cycle started again, otherwise the sync input passed on", unit = "trigger"},
    },
    settings = {},
  }
end

local kCyclePhase = "offset added to the position in the cycle, as a fraction of a cycle (0.25: a quarter)"
local kPulseWidth = {"pulsewidth", BE, 0, 1, 0.5,
  "the fraction of each cycle, from its start, during which the pulse is high (+1)", unit = "0 .. 1"}

class("SyModuleOscSinePure", oscillator("sine oscillator", 5, BE,
  "radians added to the phase: 0 .. 1 shifts the sine by up to one radian (not a cycle)"))
class("SyModuleOscPulsePure", oscillator("pulse (square) oscillator with variable width", 5, SE, kCyclePhase, kPulseWidth))
class("SyModuleOscPulsePureOversample", oscillator("pulse oscillator, each sample the mean of 16 sub-steps (less aliasing)",
  5, SE, kCyclePhase, kPulseWidth))
class("SyModuleOscTriPure", oscillator("triangle oscillator: -1 at the cycle start, +1 at mid-cycle", 5, SE, kCyclePhase))
class("SyModuleOscTriPureOversample", oscillator("triangle oscillator, each sample the mean of 16 sub-steps", 5, SE,
  kCyclePhase))
class("SyModuleOscSawPure", oscillator("rising sawtooth oscillator (not band-limited)", 0, SE, kCyclePhase))
class("SyModuleOscSawPureOversample", oscillator("rising sawtooth, each sample the mean of 16 sub-steps", 5, SE,
  kCyclePhase))
do
  local dsf = oscillator("band-limited sawtooth: no harmonics above half the mix rate; the frequency is kept within "
    .. "10 Hz .. half the mix rate. After a reset or a sync restart its leaky integrator starts from 0 at the "
    .. "cycle start, where the settled wave is at the low end of its ramp: a fresh saw sits about half its span "
    .. "low (a thump) and settles over about 1600 samples (the integrator's leak). plexa.instrument starts its "
    .. "voices' saws (those without a sync wire) half a cycle in, where the settled wave passes 0 (their phase "
    .. "input's offset + 0.5), so a note at time 0 starts settled", 10, SE,
    "shifts where in the cycle the ramp restarts, as a fraction of a cycle")
  class("SyModuleOscSawDSFBLIT", dsf)
end

class("SyModuleOscNoise1", {
  summary = "white noise, one independent generator per output channel (set the output's channels to 2 for stereo)",
  outputs = {{"smp", SE, "noise, uniform in -1 .. 1", unit = kSignal}},
})

class("SyModuleOscSHI", {
  summary = "smoothed random sample-and-hold: glides along a smooth curve from one random value to the next",
  inputs = {
    {"minamp", BE, -10000, 10000, -1, "one limit of the random values (either order)", unit = "value"},
    {"maxamp", BE, -10000, 10000, 1, "the other limit of the random values", unit = "value"},
    {"minspd", BE, 0.000001, 10000, 1, "one limit of a glide's duration (either order)", unit = "ms"},
    {"maxspd", BE, 0.000001, 10000, 100, "the other limit of a glide's duration", unit = "ms"},
  },
  outputs = {{"smp", SE, "the gliding random value, for modulation", unit = "value"}},
})

class("SyModuleExtSample", {
  summary = "plays the stereo frames of a float array in a loop, one frame per sample: setSamples(array), "
    .. "or plexa.loadsamples(path, {into = module}); reset detaches them",
  outputs = {{"smp", SE, "the attached frames, left and right", unit = kSignal, channels = 2}},
  settings = {uiAudioGeneratorId = 0},
})

-- --- filters --------------------------------------------------------------------------------------

local kSmpIn = {"smp", SE, -1, 1, 0, "the signal, one or two channels (two: set this input's channels to 2)",
  unit = kSignal}
local kSmpOut = {"smp", SE, "the result (a second channel reaches others once this output has 2 channels)",
  unit = kSignal}

class("SyModuleFltBiquadRBJ", {
  summary = "second-order filter of seven types; its cutoff and bandwidth are jittered a little at every sample",
  inputs = {
    kSmpIn,
    {"type", BE, 0, 6, 0, "the response, truncated to a whole number 0 .. 6", unit = "choice",
      choices = {lowpass = 0, highpass = 1, bandpass = 2, notch = 3, peak = 4, lowshelf = 5, highshelf = 6},
      rows = {"0 low-pass", "1 high-pass", "2 band-pass (0 dB peak)", "3 notch", "4 peaking equaliser",
        "5 low shelf", "6 high shelf"}},
    {"dbgain", BE, 0, 100, 2, "gain of the peaking and shelving types; no effect on types 0 .. 3", unit = "dB"},
    {"freq", BE, 0, 1, 1, "cutoff or centre frequency: value x mix rate / 4 (1 is a quarter of the mix rate, at "
      .. "least 0.0005 of it), lowered by up to 15 % by the jitter", unit = "0 .. 1",
      rows = {"value   Hz at 48 kHz", "0.0005      6", "0.01      120", "0.05      600", "0.1      1200",
        "0.25     3000", "0.5      6000", "1       12000"}},
    {"q", BE, 0, 1, 0, "resonance: bandwidth (1 - q) x 4 + 0.3 octaves, 4.3 at 0 (widest) to 0.3 at 1", unit = "0 .. 1"},
  },
  outputs = {kSmpOut},
})

class("SyModuleFltMoog1", {
  summary = "four-pole ladder low-pass with resonance and a soft clip; cutoff and resonance jittered a little "
    .. "at every sample",
  inputs = {
    kSmpIn,
    {"type", BE, 0, 2, 0, "the output, truncated to a whole number 0 .. 2", unit = "choice",
      choices = {lowpass = 0, highpass = 1, lowminushigh = 2},
      rows = {"0 low-pass", "1 the input minus the low-pass (a high-pass)", "2 twice the low-pass minus the input"}},
    {"freq", BE, 0, 1, 1, "cutoff as a fraction of the band (it scales with the mix rate), lowered by up to "
      .. "20 % by the jitter", unit = "0 .. 1",
      rows = {"value   -3 dB at 48 kHz (jitter's low end)", "0.01     121 Hz    (97)", "0.02     246 Hz   (196)",
        "0.05     641 Hz   (506)", "0.1     1377 Hz  (1070)", "0.2     3196 Hz  (2407)", "0.3     5584 Hz  (4077)",
        "0.5    12113 Hz  (8602)", "0.7    18861 Hz (14291)", "1      open (no filtering)"}},
    {"q", BE, 0, 1, 0, "resonance, 0 none to 1 strong; at low cutoffs a gain of up to 2.15 makes up for it",
      unit = "0 .. 1"},
  },
  outputs = {kSmpOut},
})

class("SyModuleFlt303", {
  summary = "two-pole resonant low-pass swept by its own decaying envelope, restarted by trigger: the filter of "
    .. "a bass-line synthesizer; cutoff and resonance jittered at every sample",
  inputs = {
    kSmpIn,
    {"freq", BE, 0, 1, 1, "cutoff; the resonance at rest, and right after a trigger, depends on it (and on envmod "
      .. "and q), not on the mix rate", unit = "0 .. 1",
      rows = {"value   at rest  after a trigger (envmod 1, q 0)", "0         37 Hz    431 Hz", "0.1       52 Hz    608 Hz",
        "0.2       74 Hz    859 Hz", "0.3      104 Hz   1212 Hz", "0.5      208 Hz   2416 Hz", "0.7      414 Hz   4815 Hz",
        "1       1165 Hz  13548 Hz"}},
    {"q", BE, 0, 1, 0, "resonance", unit = "0 .. 1"},
    {"trigger", BE, -1, 1, -1, "a rise from 0 or below to above 0 restarts the envelope", unit = "trigger"},
    {"envmod", BE, 0, 1.5, 1, "envelope depth: how far a trigger throws the cutoff up; below 0 acts as 0",
      unit = "factor"},
    {"envdecay", BE, 0, 1, 0.1, "decay time: the envelope falls to a tenth in 2.3 x envdecay + 0.2 seconds "
      .. "(0.43 s at 0.1, 2.5 s at 1)", unit = "0 .. 1"},
  },
  outputs = {kSmpOut},
})

class("SyModuleFltPhaser6St", {
  summary = "six-stage phaser: a sine LFO sweeps six all-pass stages between two corner frequencies",
  inputs = {
    kSmpIn,
    {"freqlo", BE, 0.1, 16000, 400, "lower corner of the sweep (used within 0.1 .. 16000)", unit = "Hz"},
    {"freqhi", BE, 0.1, 16000, 1000, "upper corner of the sweep (used within 0.1 .. 16000)", unit = "Hz"},
    {"feedback", BE, 0, 1, 0.3, "share of the stages' output fed back into them", unit = "0 .. 1"},
    {"rate", BE, 0, 16000, 3, "speed of the sweep (at least 0.1)", unit = "Hz"},
    {"depth", BE, 0, 1, 0.3, "how much of the swept signal is added to the dry one; 0 passes the input", unit = "0 .. 1"},
  },
  outputs = {kSmpOut},
})

class("SyModuleEQ3", {
  summary = "three-band equaliser: the signal split at two corners into low, middle and high bands, each with a gain",
  inputs = {
    kSmpIn,
    {"freqlo", BE, 5, 2000, 880, "corner between low and middle band (used within 20 .. 1000)", unit = "Hz"},
    {"gainlo", BE, 0, 4, 1, "gain of the low band", unit = "factor"},
    {"freqhi", BE, 2000, 12000, 5000, "corner between middle and high band (used within 1100 .. 16000)", unit = "Hz"},
    {"gainhi", BE, 0, 4, 1, "gain of the high band", unit = "factor"},
    {"gainmid", BE, 0, 4, 1, "gain of the middle band; all three at 1 pass the input, three samples late",
      unit = "factor"},
  },
  outputs = {kSmpOut},
})

-- --- waveshapers and the ring modulator ---------------------------------------------------------

local kDrive = {"drive", BE, 1, 16, 1, "gain before the curve: more drive, more distortion", unit = "factor"}
local function shaper(summary, driveMode, extra)
  local drive = {table.unpack(kDrive)}
  drive.unit = kDrive.unit
  drive[2] = driveMode or BE
  local inputs = {kSmpIn, drive}
  if extra then inputs[#inputs + 1] = extra end
  return {summary = summary, inputs = inputs, outputs = {kSmpOut}}
end

class("SyModuleWSTanh", shaper("soft saturation: tanh(drive x input)"))
class("SyModuleWSTanhAsym", shaper("lopsided saturation, stronger on the negative side (drive read every sample)", SE))
class("SyModuleWSSmoothStep", shaper("smooth-step curve, flat beyond -1 and 1 after drive"))
class("SyModuleWSSin", shaper("sine-shaped curve from -1 to 1; not symmetric (0 gives 0.414)"))
class("SyModuleWSHardClip", shaper("hard clip to -1 .. 1 after drive"))
class("SyModuleWSHardBounce", shaper("folds what passes -1 or 1 back into the range",
  nil, {"damping", BE, 0, 1, 1, "the share of the overshoot kept at each fold: 1 a mirror, 0 clips", unit = "0 .. 1"}))
class("SyModuleWSRingModulator", {
  summary = "ring modulator: the product of two signals, cross-faded with the first",
  inputs = {
    kSmpIn,
    {"smp2", SE, -1, 1, 0, "the second signal, channel by channel with the first", unit = kSignal},
    {"amount", BE, 0, 1, 1, "0 passes smp, 1 gives smp x smp2", unit = "0 .. 1"},
  },
  outputs = {kSmpOut},
})

-- --- effects ---------------------------------------------------------------------------------------

local kDelaySmp = {"smp", SE, -1, 1, 1, "the signal (unconnected it feeds a constant 1)", unit = kSignal}
local kOnOff = {off = 0, on = 1}

class("SyModuleDlySimple", {
  summary = "echo: up to 48000 cells of memory per channel (one second at 48 kHz), with feedback, freeze and "
    .. "smoothing",
  inputs = {
    kDelaySmp,
    {"amount", BE, 0, 1, 1, "wet share of the output: 0 dry only, 1 echo only", unit = "0 .. 1"},
    {"millisec", BE, 0, 1000, 250, "delay time (at most 48000 cells: 1000 ms at 48 kHz); the echo comes one sample "
      .. "sooner", unit = "ms"},
    {"feedback", BE, 0, 1, 0, "share of the output fed back: repeats", unit = "0 .. 1"},
    {"timeshift", BE, 0, 1, 0, "moves the read tap nearer, as a fraction of the delay time", unit = "0 .. 1"},
    {"sync", BE, 0, 1, 0, "on at 0.5 or more: millisec counts in tick durations (setTickDuration)", unit = "switch",
      choices = kOnOff},
    {"dampen", BE, 0, 1, 0, "strength of a smoothing pass over the memory every 2048 samples", unit = "0 .. 1"},
    {"freeze", BE, 0, 1, 0, "on at 0.5 or more: the memory loops and the input is ignored", unit = "switch",
      choices = kOnOff},
    {"speed", BE, -4, 4, 1, "memory speed: the write position moves 1 / speed cells a sample (2: echoes twice as "
      .. "late, an octave down)", unit = "factor"},
  },
  outputs = {kSmpOut},
})

class("SyModuleDlyModulate", {
  summary = "chorus / flanger delay: a fixed tap and a second tap swept by a sine LFO",
  inputs = {
    kDelaySmp,
    {"amount", BE, 0, 1, 1, "wet share of the output", unit = "0 .. 1"},
    {"millisec", BE, 0, 1000, 250, "base delay time (at most 48000 cells)", unit = "ms"},
    {"feedback", BE, 0, 1, 0.6, "feedback gain", unit = "0 .. 1"},
    {"depth", BE, 0, 1, 0, "sweep of the modulated tap, as a fraction of the delay time", unit = "0 .. 1"},
    {"speed", BE, 0.01, 16000, 5, "LFO rate of the sweep", unit = "Hz"},
    {"modamount", BE, 0, 1, 0, "level of the modulated tap in the wet signal", unit = "0 .. 1"},
    {"dlyamount", BE, 0, 1, 0.5, "level of the fixed tap in the wet signal", unit = "0 .. 1"},
    {"modfbkamount", BE, 0, 1, 0, "how much of the feedback comes from the output instead of the fixed tap",
      unit = "0 .. 1"},
  },
  outputs = {kSmpOut},
})

class("SyModuleRevFreeverb", {
  summary = "stereo reverb of eight combs and four all-passes per channel (set smp and the output to 2 channels "
    .. "for stereo)",
  inputs = {
    kSmpIn,
    {"roomsize", BE, 0, 1, 0.89, "room size: comb feedback 0.7 + 0.28 x value, longer tails towards 1", unit = "0 .. 1"},
    {"damp", BE, 0, 1, 0.85, "damping of the highs in the tail (0.4 x value)", unit = "0 .. 1"},
    {"wet", BE, 0, 1, 0.1, "reverb level (x 3)", unit = "0 .. 1"},
    {"dry", BE, 0, 1, 0.4, "direct level (x 2: 0.5 passes the input unchanged)", unit = "0 .. 1"},
    {"width", BE, 0, 1, 0.8, "stereo width: 1 no cross-feed, 0 both channels alike", unit = "0 .. 1"},
    {"mode", BE, 0, 1, 0, "freeze at 0.5 or more: the tail holds for ever and the input stops entering",
      unit = "switch", choices = {normal = 0, freeze = 1}},
  },
  outputs = {{"smp", SE, "the reverb, left and right (the right reaches others once the output has 2 channels)",
    unit = kSignal}},
})

class("SyModuleDRCCompressor", {
  summary = "compressor: lowers smp while the side chain smpctl is loud (nothing wired to smpctl: no compression)",
  inputs = {
    {"smp", SE, -1, 1, 0, "the signal to compress", unit = kSignal},
    {"smpctl", SE, -1, 1, 0, "the side chain whose level (RMS of the last 32 samples) is measured", unit = kSignal},
    {"threshold", BE, 0.001, 1, 0.5, "level above which compression starts (at least 0.01)", unit = "level"},
    {"ratio", BE, 1, 100, 4, "how hard: the gain at full compression is threshold / (level x ratio)", unit = "factor"},
    {"attackspd", BE, 0.1, 500, 2, "attack time", unit = "ms"},
    {"releasespd", BE, 0.1, 500, 2, "release time", unit = "ms"},
    {"amount", BE, 0, 1, 1, "share of the compressed signal in the output: 0 passes smp", unit = "0 .. 1"},
  },
  outputs = {
    kSmpOut,
    {"env", SE, "the measured level of the side chain", unit = "level"},
    {"gain", SE, "the gain in force, 1 when not compressing", unit = "factor"},
  },
})

-- --- the output and the pass-through module ----------------------------------------------------

class("SyModuleOutFloatArray", {
  summary = "the output: renders the patch into float arrays (calcStereoFloatArray), what plexa render pulls",
  inputs = {{"smp", SE, -1, 1, 0, "what is rendered, left and right (the module's setLevel scales it)", unit = kSignal,
    channels = 2}},
  settings = {Level = 1, NumIterations = 1, EnableBlockMode = 0},
})

do
  local inputs, outputs = {}, {}
  for k = 1, 48 do
    inputs[k] = {"#" .. k, BE, 0, 1, 0, "passed to output #" .. k .. " (while among the active inputs)", unit = "value"}
    outputs[k] = {"#" .. k, BE, "input #" .. k .. " x this output's level + offset", unit = "value"}
  end
  class("SyModuleIO", {
    summary = "passes input k to output k; 48 of each, of which setNumInputs / setNumOutputs make 1 .. 48 active",
    inputs = inputs,
    outputs = outputs,
    settings = {NumInputs = 1, NumOutputs = 1},
  })
end

-- --- envelope, amplifier, mixer, panner, sequencer, sampler -------------------------------------

class("SyModuleEnvADSR", {
  summary = "ADSR envelope: a gate rising above 0.5 starts the attack from the current level, falling below 0.5 "
    .. "the release; each stage takes its whole time",
  inputs = {
    {"gate", SE, 0, 1, 0, "high (above 0.5) holds the note: attack, decay, then sustain; low (below 0.5) releases",
      unit = "gate"},
    {"attack", BE, 0, 10, 0.01, "time from the current level up to 1 (0: a jump)", unit = "s"},
    {"decay", BE, 0, 10, 0.1, "time from 1 down to the sustain level", unit = "s"},
    {"sustain", BE, 0, 1, 0.5, "the level held while the gate stays high", unit = "0 .. 1"},
    {"release", BE, 0, 10, 0.2, "time from the current level down to 0 once the gate falls", unit = "s"},
    {"curve", BE, 0, 1, 0, "stage shape: 0 straight lines, 1 exponential (fast at first, then settling)",
      unit = "0 .. 1"},
  },
  outputs = {
    {"smp", SE, "the envelope, 0 .. 1", unit = "level"},
    {"eoc", SE, "1 in the frame where a release reaches 0, otherwise 0", unit = "trigger"},
  },
  settings = {},
})

class("SyModuleVCA", {
  summary = "amplifier: smp x gain x cv; set the output (and smp) to 2 channels for stereo, a mono smp feeds both",
  inputs = {
    {"smp", SE, -1, 1, 0, "the signal", unit = kSignal},
    {"cv", SE, 0, 1, 1, "the control, limited to 0 .. 1: with setLinear(1) a factor, with setLinear(0) "
      .. "-60 dB at 0+ up to 0 dB at 1 (0 is silent)", unit = "0 .. 1"},
    {"gain", BE, 0, 2, 1, "a fixed factor on top (at most 16 either way)", unit = "factor"},
  },
  outputs = {kSmpOut},
  settings = {Linear = 1},
})

class("SyModuleMix4", {
  summary = "mixer: four signals, each with its level, and a master level, into one stereo output (a mono input "
    .. "goes to both channels)",
  inputs = {
    {"smp1", SE, -1, 1, 0, "signal 1, mono or stereo", unit = kSignal},
    {"smp2", SE, -1, 1, 0, "signal 2, mono or stereo", unit = kSignal},
    {"smp3", SE, -1, 1, 0, "signal 3, mono or stereo", unit = kSignal},
    {"smp4", SE, -1, 1, 0, "signal 4, mono or stereo", unit = kSignal},
    {"level1", BE, 0, 2, 1, "level of signal 1 (at most 16 either way)", unit = "factor"},
    {"level2", BE, 0, 2, 1, "level of signal 2", unit = "factor"},
    {"level3", BE, 0, 2, 1, "level of signal 3", unit = "factor"},
    {"level4", BE, 0, 2, 1, "level of signal 4", unit = "factor"},
    {"master", BE, 0, 2, 1, "level of the sum", unit = "factor"},
  },
  outputs = {{"smp", SE, "the mix, left and right", unit = kSignal, channels = 2}},
  settings = {},
})

class("SyModulePan", {
  summary = "equal-power panner: a mono or stereo signal between the two channels of its output",
  inputs = {
    {"smp", SE, -1, 1, 0, "the signal; a stereo one keeps its sides (its left takes the left gain)", unit = kSignal},
    {"pan", SE, -1, 1, 0, "position: -1 left, 0 centre (each side -3 dB), 1 right; left gain sin((1 - pan) pi/4), "
      .. "right sin((1 + pan) pi/4)", unit = "-1 .. 1"},
  },
  outputs = {{"smp", SE, "left and right", unit = kSignal, channels = 2}},
  settings = {},
})

class("SyModuleSeqStep", {
  summary = "step sequencer: up to 32 steps (setNumSteps, setStep(i, value), setGate(i, 0|1)), clocked by the clock "
    .. "input's rising edges or by its own rate; the steps are in its stream record",
  inputs = {
    {"clock", SE, 0, 1, 0, "a rise above 0.5 starts step 0 after a reset, then moves to the next step", unit = "trigger"},
    {"rate", BE, 0, 100, 0, "the internal clock (0: off): step k starts at the first frame at or after k x mix rate / rate",
      unit = "steps/s"},
    {"reset", SE, 0, 1, 0, "a rise above 0.5 goes back to step 0 (the next clock starts it; the internal clock at once)",
      unit = "trigger"},
    {"gatelen", BE, 0, 1, 0.5, "how much of each step the gate is high (1: gated steps tie together)", unit = "0 .. 1"},
  },
  outputs = {
    {"smp", SE, "the step's value (a frequency, a note number, any control)", unit = "value"},
    {"gate", SE, "1 for gatelen of a step whose gate is on, otherwise 0", unit = "gate"},
    {"step", SE, "the step's index, 0 .. number of steps - 1", unit = "index"},
  },
})

class("SyModuleSampler", {
  summary = "sample player: plays a float array of stereo frames (setSamples, as plexa.loadsamples reads them) "
    .. "from a trigger, once or in a loop (setLoop(1)), interpolating between frames",
  inputs = {
    {"trigger", SE, 0, 1, 0, "a rise above 0.5 (re)starts playback at start", unit = "trigger"},
    {"speed", BE, 0, 4, 1, "frames of the array per frame: 1 its own rate, 0.5 an octave down (at most 16)",
      unit = "factor"},
    {"start", BE, 0, 1, 0, "where playback (and the loop) starts, as a fraction of the array", unit = "0 .. 1"},
    {"end", BE, 0, 1, 1, "where a one-shot stops and a loop turns back, as a fraction of the array", unit = "0 .. 1"},
  },
  outputs = {
    {"smp", SE, "the sample, left and right", unit = kSignal, channels = 2},
    {"pos", SE, "the position as a fraction of the array, 0 while nothing plays", unit = "0 .. 1"},
  },
  settings = {Loop = 0},
})

-- Settings of the base classes, after init, for every module.
class("SyModule", {settings = {UiInstanceId = -1, UiPositionX = 0, UiPositionY = 0, UiLayoutStyle = 0,
  EnableForceSampleExactMode = 0}})
class("SyModuleOsc", {settings = {EnableLinear = 0, EnableSyncZeroX = 0}})

-- --- what scripts see -----------------------------------------------------------------------------

local known = {}
for _, name in ipairs(plexa.classes()) do known[name] = true end

-- The reference of the classes this plugin has (another plugin, or a test's, may lack some).
plexa._portreference = {}
for name, entry in pairs(reference) do
  if known[name] then plexa._portreference[name] = entry end
end

-- plexa.choices.CLASS.port.name: the named values of an input (plexa.choices.SyModuleFltBiquadRBJ
-- .type.highpass is 1). A name that does not exist is an error, not nil.
local function strict(values, what)
  return setmetatable(values, {__index = function(_, key)
    local names = {}
    for k in pairs(values) do names[#names + 1] = k end
    table.sort(names)
    raise(string.format("%s has no %s (it has: %s)", what, plexa._quote(key), #names > 0 and table.concat(names, ", ") or "none"))
  end})
end

local choices = {}
for name, entry in pairs(plexa._portreference) do
  local ports = {}
  for _, p in ipairs(entry.inputs) do
    if p.choices then ports[p[1]] = strict(p.choices, "plexa.choices." .. name .. "." .. p[1]) end
  end
  if next(ports) then choices[name] = strict(ports, "plexa.choices." .. name) end
end
plexa.choices = strict(choices, "plexa.choices")

-- plexa.describe's page adds the reference to each port it lists: meaning, unit, choices and rows.
local function referenceOf(list, name)
  for _, p in ipairs(list) do
    if p[1] == name then return p end
  end
  return nil
end

local function portLine(kind, p)
  local line = string.format("  %-6s %-10s %s", kind, "'" .. p.name .. "'", p.meaning)
  if p.unit then line = line .. " [" .. p.unit .. "]" end
  return line
end

function plexa._portpage(info)
  local entry = plexa._portreference[info.name]
  if entry == nil or info.inputs == nil then return info end
  info.summary = entry.summary
  for _, side in ipairs({"inputs", "outputs"}) do
    for _, p in ipairs(info[side]) do
      local r = referenceOf(entry[side], p.name)
      if r ~= nil then
        p.meaning = side == "inputs" and r[6] or r[3]
        p.unit = r.unit
        p.choices = r.choices
        p.rows = r.rows
      end
    end
  end
  local page = getmetatable(info).__tostring
  return setmetatable(info, {__tostring = function(self)
    local lines = {page(self)}
    local function add(text) lines[#lines + 1] = text .. "\n" end
    add("")
    add("What the ports do:")
    if self.summary then add("  " .. self.summary) end
    for _, side in ipairs({{"inputs", "input"}, {"outputs", "output"}}) do
      for _, p in ipairs(self[side[1]]) do
        if p.meaning then
          add(portLine(side[2], p))
          for _, row in ipairs(p.rows or {}) do add("             " .. row) end
          if p.choices then
            local names = {}
            for k, v in pairs(p.choices) do names[#names + 1] = {k, v} end
            table.sort(names, function(a, b) return a[2] < b[2] end)
            local t = {}
            for _, n in ipairs(names) do t[#t + 1] = n[1] .. " = " .. n[2] end
            add(string.format("             plexa.choices.%s.%s: %s", self.name, p.name, table.concat(t, ", ")))
          end
        end
      end
    end
    return table.concat(lines)
  end})
end
