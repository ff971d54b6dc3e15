// Channels follow the signal through the host's patch helpers: a stereo output gives the input
// wired from it two channels, and a module that carries its channels through alike gives its
// outputs as many as its widest input, so a side stays where it was panned. The plugin's own
// methods keep one channel, and a stereo output folded there is warned of once per render.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// A sine panned hard left through the mixer and the amplifier, all built with plexa.module; with
// arg[1] "raw" the mixer and the amplifier are wired with the plugin's own connect instead.
// Prints the peaks of left and right, per sample and in blocks.
const std::string kHardLeft = R"(
plexa.mixrate(48000)
local function patch(raw)
  local sine = plexa.module("SyModuleOscSinePure", {pitch = 440, volume = 0.5})
  local pan = plexa.module("SyModulePan", {smp = sine, pan = -1})
  local mix, vca
  if raw then
    mix = plexa.module("SyModuleMix4")
    plexa.input(mix, "smp1"):connect(pan, 0)
    vca = plexa.module("SyModuleVCA")
    plexa.input(vca, "smp"):connect(mix, 0)
  else
    mix = plexa.module("SyModuleMix4", {smp1 = pan})
    vca = plexa.module("SyModuleVCA", {smp = mix})
  end
  return plexa.module("SyModuleOutFloatArray", {smp = vca})
end
for _, block in ipairs({false, true}) do
  local s = plexa.render(patch(arg[1] == "raw"), {file = "null", seconds = 0.25, block = block})
  print(string.format("%.6f %.6f", s.peak[1], s.peak[2]))
end
)";

TEST_F(CliTest, AHardLeftPanThroughTheMixerAndTheVcaKeepsTheRightSilent) {
  const CliResult r = run(kHardLeft, {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  // The equal-power panner at -1 gives the left side the whole sine (0.5) and the right nothing.
  EXPECT_EQ(r.out, "0.500000 0.000000\n0.500000 0.000000\n");
  EXPECT_EQ(count(r.err, "plexa: warning:"), 0u) << r.err;
}

// The mixer, the amplifier and the panner are stereo from init: wired with the plugin's own
// connect alone, the hard-left pan keeps a silent right channel too, and nothing is folded.
TEST_F(CliTest, TheMixerAndTheVcaAreStereoFromInitWithThePluginsOwnConnect) {
  const CliResult r = run(kHardLeft, {"raw"}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0.500000 0.000000\n0.500000 0.000000\n");
  EXPECT_EQ(count(r.err, "plexa: warning:"), 0u) << r.err;
}

// A class of the first release keeps its one-channel input: the hard-left pan wired into the hard
// clipper by the plugin's own connect is folded there, and that is warned of once per render.
TEST_F(CliTest, AStereoOutputFoldedByThePluginsOwnConnectIsWarnedOfOncePerRender) {
  const CliResult r = run(R"(
plexa.mixrate(48000)
for _, block in ipairs({false, true}) do
  local sine = plexa.module("SyModuleOscSinePure", {pitch = 440, volume = 0.5})
  local pan = plexa.module("SyModulePan", {smp = sine, pan = -1})
  local clip = plexa.module("SyModuleWSHardClip")
  plexa.input(clip, "smp"):connect(pan, 0)
  local out = plexa.module("SyModuleOutFloatArray", {smp = clip})
  local s = plexa.render(out, {file = "null", seconds = 0.25, block = block})
  print(string.format("%.6f %.6f", s.peak[1], s.peak[2]))
end
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  // The clipper's input keeps the left side per sample, the mean of both sides in blocks (the
  // sine's 0.5 stays below the clip); its one channel reaches both sides of the output.
  EXPECT_EQ(r.out, "0.500000 0.500000\n0.250000 0.250000\n");
  const std::string kWarning = "the SyModuleWSHardClip's input 'smp' is wired from the stereo output 'smp' of a "
                               "SyModulePan and ";
  EXPECT_EQ(count(r.err, kWarning + "keeps only the left channel; give the input 2 channels"), 1u) << r.err;
  EXPECT_EQ(count(r.err, kWarning + "hears only the mean of its two channels; give the input 2 channels"), 1u)
      << r.err;
  EXPECT_EQ(count(r.err, "plexa: warning:"), 2u) << r.err;
}

// How many channels the helpers leave on each port, whatever order the wires are made in: a
// stereo source made late still reaches the modules wired after it (a chain built from its end).
TEST_F(CliTest, ChannelsFollowTheSignalDownAChainInAnyOrder) {
  const CliResult r = run(R"(
plexa.mixrate(48000)
local function ch(port) return tostring(port:getNumChannels()) end
local function line(...) print(table.concat({...}, " ")) end
local sine = plexa.module("SyModuleOscSinePure")
local pan = plexa.module("SyModulePan", {smp = sine})

-- A chain wired from its end: the filter, the delay and the shaper follow the panner's two sides.
local flt = plexa.module("SyModuleFltBiquadRBJ")
local dly = plexa.module("SyModuleDlySimple")
local ws = plexa.module("SyModuleWSTanh")
plexa.chain(dly, ws)
plexa.chain(flt, dly)
plexa.connect(pan, 0, flt, "smp")
line(ch(plexa.output(flt, 0)), ch(plexa.input(dly, "smp")), ch(plexa.output(dly, 0)), ch(plexa.output(ws, 0)))

-- The ring modulator's second input follows its first, read at the same channel.
local ring = plexa.module("SyModuleWSRingModulator", {smp = pan, smp2 = sine})
line(ch(plexa.input(ring, "smp2")), ch(plexa.output(ring, 0)))

-- A stereo side chain is averaged: the compressor's output stays as wide as its signal.
local comp = plexa.module("SyModuleDRCCompressor", {smp = sine, smpctl = pan})
line(ch(plexa.input(comp, "smpctl")), ch(plexa.output(comp, "smp")), ch(plexa.output(comp, "env")))

-- An oscillator reads channel 0 of its inputs: its output stays mono.
local lfo = plexa.module("SyModuleOscSinePure", {pitch = pan})
line(ch(plexa.input(lfo, "pitch")), ch(plexa.output(lfo, 0)))

-- A mono signal stays mono; an input the script left at 0 channels stays silent.
local mono = plexa.module("SyModuleFltMoog1", {smp = sine})
local vca = plexa.module("SyModuleVCA")
plexa.input(vca, "smp"):setNumChannels(0)
plexa.connect(pan, 0, vca, "smp")
-- (the amplifier's output keeps its stereo default)
line(ch(plexa.output(mono, 0)), ch(plexa.input(vca, "smp")), ch(plexa.output(vca, 0)))

-- An instrument's stereo voices into a reverb; a wire the plugin made is not followed.
local inst = plexa.instrument{voices = 2, build = function()
  return {output = plexa.module("SyModulePan", {smp = sine})}
end}
local rev = plexa.module("SyModuleRevFreeverb")
inst:into(rev)
local raw = plexa.module("SyModuleWSHardClip")
plexa.input(raw, "smp"):connect(pan, 0)
line(ch(plexa.input(rev, "smp")), ch(plexa.output(rev, 0)), ch(plexa.input(raw, "smp")), ch(plexa.output(raw, 0)))

-- The pass-through carries input k to output k: only the pair that was fed widens.
local io = plexa.module("SyModuleIO")
io:setNumInputs(2)
io:setNumOutputs(2)
plexa.connect(pan, 0, io, "#1")
plexa.connect(sine, 0, io, "#2")
line(ch(plexa.output(io, "#1")), ch(plexa.output(io, "#2")))
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2 2 2 2\n2 2\n2 1 1\n2 1\n1 0 2\n2 2 1 1\n2 1\n");
}

}  // namespace
}  // namespace plexa::clitest
