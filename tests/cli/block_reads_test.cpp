// A block-mode render warns, once, of each input that hears one value per block of a source that
// changes within the block: a BE input, or one the class's block compute reads once per block
// whatever its mode (as the plugin's class notes say), wired from anything but a block-rate output
// or a memoryless chain of unchanging inputs. Each case builds a saw (or a sine) whose pitch is
// wired from some source and renders it, in blocks unless it says otherwise.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

const std::string kPatch = R"(
plexa.mixrate(48000)
local case, mode = arg[1], arg[2]
local function lfo() return plexa.module("SyModuleOscSinePure", {pitch = 3, volume = 50}) end
local constant = plexa.module("SyModuleVCA", {smp = 1, gain = 220})
local osc = plexa.module(case:find("^sine") and "SyModuleOscSinePure" or "SyModuleOscSawDSFBLIT", {volume = 0.3})
osc:setName("lead")
local pitch = plexa.input(osc, "pitch")
if case == "lfo" or case == "lfo SE" or case:find("^sine") then
  pitch:connect(lfo(), 0)
elseif case == "block-rate lfo" then
  local l = lfo()
  l:getOutputById(0):setMode(1)
  pitch:connect(l, 0)
elseif case == "constant" then
  pitch:connect(constant, 0)
elseif case == "vca of lfo" then
  pitch:connect(plexa.module("SyModuleVCA", {smp = lfo(), gain = 4}), 0)
elseif case == "constant through vca" or case == "smoothed constant" then
  local vca = plexa.module("SyModuleVCA", {gain = 1})
  plexa.input(vca, "smp"):connect(constant, 0)
  if case == "smoothed constant" then plexa.input(vca, "smp"):setInterpol(0.5) end
  pitch:connect(vca, 0)
end
if case == "lfo SE" or case == "sine SE" or case == "sine forced" then pitch:setMode(0) end
if case == "sine forced" then osc:setEnableForceSampleExactMode(1) end
local out = plexa.module("SyModuleOutFloatArray", {smp = osc})
plexa.render(out, {file = "null", seconds = 0.1, block = mode ~= "sample"})
plexa.render(out, {file = "null", seconds = 0.1, block = mode ~= "sample"})
)";

const std::string kSawFromLfo =
    "plexa: warning: the input 'pitch' of the SyModuleOscSawDSFBLIT 'lead', wired from the output 'smp' of a "
    "SyModuleOscSinePure that changes within a block, is read once per block: set its mode to SE for every frame "
    "(setMode(0))\n";

TEST_F(CliTest, ABlockRateInputWiredToAChangingSourceIsWarnedOfOncePerRender) {
  struct Case {
    const char* name;
    const char* mode;
    size_t warnings;  // per render
    const char* says;
  };
  const Case kCases[] = {
      {"lfo", "block", 1, "SyModuleOscSinePure that changes within a block, is read once per block: set its mode to SE"},
      {"vca of lfo", "block", 1, "of a SyModuleVCA that changes within a block"},
      {"smoothed constant", "block", 1, "of a SyModuleVCA that changes within a block"},
      // The sine reads its pitch once per block in its block compute, whatever the input's mode.
      {"sine", "block", 1, "the SyModuleOscSinePure's block compute reads it so whatever its mode: set its mode to "
                           "SE and the module's setEnableForceSampleExactMode(1)"},
      {"lfo", "sample", 0, ""},
      {"lfo SE", "block", 0, ""},
      {"sine SE", "block", 1, "the SyModuleOscSinePure's block compute reads it so whatever its mode"},
      {"sine forced", "block", 0, ""},
      {"block-rate lfo", "block", 0, ""},
      {"constant", "block", 0, ""},
      {"constant through vca", "block", 0, ""},
  };
  for (const Case& c : kCases) {
    const CliResult r = run(kPatch, {c.name, c.mode}, kRealPlugin);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(count(r.err, "is read once per block"), 2 * c.warnings) << c.name << " " << c.mode << ": " << r.err;
    if (c.warnings > 0) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
  }
  const CliResult r = run(kPatch, {"lfo", "block"}, kRealPlugin);
  EXPECT_EQ(count(r.err, kSawFromLfo), 2u) << r.err;
}

// The filter's trigger wired from a pulse: the patch the warning is for plays other notes in blocks.
TEST_F(CliTest, TheAcidFilterPatchInBlocksIsToldOfItsTrigger) {
  const CliResult r = runPlexa({"render", std::string(PLEXA_SOURCE_DIR) + "/examples/acid_filters_patch.lua",
                                "--block", "-o", "null"},
                               kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(r.err, "the input 'trigger' of the SyModuleFlt303, wired from the output 'smp' of a "
                         "SyModuleOscPulsePure that changes within a block, is read once per block: set its mode to "
                         "SE for every frame"),
            1u)
      << r.err;
}

// The checks made as a render starts (stereo folded to mono, inputs read once per block) walk the
// patch with a stack of their own: a chain of 100,000 modules is walked, and decided as changing
// from its far end, where nested calls would run out of Lua's stack. Stand-in modules keep it
// quick; plexa._beforerender runs the checks a render makes.
TEST_F(CliTest, TheRenderStartChecksWalkAChainOfAnyLength) {
  const CliResult r = run(R"(
-- Stand-in modules, each with one input wired from the module before and one output, passed for
-- a VCA (memoryless) by plexa.classname; the first is a sine, which changes within a block.
local Module, Input, Output = {}, {}, {}
Module.__index, Input.__index, Output.__index = Module, Input, Output
function Module:getNumInputs() return 1 end
function Module:getInputById(i) if i == 0 then return self.input end end
function Module:getOutputById(i) if i == 0 then return self.output end end
function Module:getName() return "" end
function Module:getEnableForceSampleExactMode() return 0 end
function Module:getEnableBlockMode() return 1 end
function Module:getMixRate() return 48000 end
function Input:getNumConnections() return self.source and 1 or 0 end
function Input:getConnectionById() return self end
function Input:getModule() return self.source end
function Input:getOutputId() return 0 end
function Input:getName() return "smp" end
function Input:getNumChannels() return 1 end
function Input:getMode() return 1 end  -- read once per block
function Input:getEnableForceSampleExactMode() return 0 end
function Input:getInterpol() return 1 end
function Output:getName() return "smp" end
function Output:getNumChannels() return 1 end
function Output:getMode() return 0 end
local function standIn(class, source)
  return setmetatable({class = class, input = setmetatable({source = source}, Input), output = setmetatable({}, Output)}, Module)
end
local classname = plexa.classname
function plexa.classname(v)
  if getmetatable(v) == Module then return v.class end
  return classname(v)
end
plexa.mixrate(48000)
local last = standIn("SyModuleOscSinePure")
for k = 2, 100000 do last = standIn("SyModuleVCA", last) end
plexa._beforerender(standIn("SyModuleOscSawDSFBLIT", last))
print("checked")
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(r.out, "checked\n");
  const std::string changing = " that changes within a block, is read once per block: set its mode to SE for every "
                               "frame (setMode(0))\n";
  const std::string says[] = {
      "plexa: warning: the input 'smp' of the SyModuleOscSawDSFBLIT, wired from the output 'smp' of a SyModuleVCA" +
          changing,
      "plexa: warning: the input 'smp' of the SyModuleVCA, wired from the output 'smp' of a SyModuleVCA" + changing,
      "plexa: warning: the input 'smp' of the SyModuleVCA, wired from the output 'smp' of a SyModuleOscSinePure" +
          changing,
  };
  EXPECT_EQ(r.err, says[0] + says[1] + says[2]);
}

}  // namespace
}  // namespace plexa::clitest
