// Patches built from the graph classes (and the test plugin's source) through `plexa run`,
// rendered with calcStereoFloatArray and checked value by value, plus the binding's conversions
// and lookups as a script sees them.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// Shared by the scripts: a source whose output is its input's reset value, and a printer.
const std::string kHelpers = R"(
local function source(value)
  local s = plexa.new("CliTestSource")
  s:init()
  plexa.input(s, "value"):setResetValue(value)
  return s
end
local function show(fa)
  local t = {}
  for i = 0, #fa - 1 do t[#t + 1] = string.format("%.9g", fa[i]) end
  print(table.concat(t, " "))
end
)";

class PatchTest : public CliTest, public ::testing::WithParamInterface<int> {};

// The output module's input unconnected: every element is level x reset value.
TEST_P(PatchTest, AConstantInputThroughItsResetValue) {
  const CliResult r = run(kHelpers + R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(arg[1]))
plexa.input(out, "smp"):setResetValue(0.5)
out:setLevel(2)
local fa = plexa.floatarray(7)
fa[6] = -3
out:calcStereoFloatArray(fa)
show(fa)
)",
                          {std::to_string(GetParam())});
  ASSERT_EQ(r.status, 0) << r.err;
  // 3 frames of 0.5 x 2; the odd 7th element is left alone.
  EXPECT_EQ(r.out, "1 1 1 1 1 1 -3\n");
}

// Two wires summed, each with its own level and offset, then the input's level and offset and
// the module's level; after disconnecting one, only the other is heard.
TEST_P(PatchTest, TwoConnectionsSummedWithLevels) {
  const CliResult r = run(kHelpers + R"(
local a = source(0.25)
local b = source(0.5)
plexa.output(b, "out"):setLevel(0.5)
plexa.output(b, "out"):setOffset(0.125)
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(arg[1]))
out:setLevel(2)
local smp = plexa.input(out, "smp")
local wa = smp:connect(a, 0)
wa:setLevel(2)
local wb = plexa.connect(b, "out", out, "smp")
wb:setOffset(0.0625)
smp:setLevel(0.5)
smp:setOffset(0.25)
print(smp:getNumConnections(), smp:getConnectionById(0) == wb, wa:getModule() == a)
local fa = plexa.floatarray(4)
out:calcStereoFloatArray(fa)
show(fa)
smp:disconnect(wa)
out:calcStereoFloatArray(fa)
show(fa)
)",
                          {std::to_string(GetParam())});
  ASSERT_EQ(r.status, 0) << r.err;
  // By hand: a = 0.25, b = 0.5 x 0.5 + 0.125 = 0.375; wires 0.25 x 2 = 0.5 and 0.375 + 0.0625 =
  // 0.4375; sum 0.9375; input 0.9375 x 0.5 + 0.25 = 0.71875; module level 2: 1.4375.
  // Without wire a: 0.4375 x 0.5 + 0.25 = 0.46875, x 2 = 0.9375.
  EXPECT_EQ(r.out,
            "2\ttrue\ttrue\n"
            "1.4375 1.4375 1.4375 1.4375\n"
            "0.9375 0.9375 0.9375 0.9375\n");
}

INSTANTIATE_TEST_SUITE_P(PerSampleAndBlock, PatchTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "PerSample" : "Block"; });

TEST_F(CliTest, ModulesCreatedAfterMixrateGetThatRate) {
  const CliResult r = run(R"(
local before = plexa.new("SyModuleOutFloatArray")
plexa.mixrate(48000)
local after = plexa.new("SyModuleOutFloatArray")
local str = plexa.string("not a module")
print(before:getMixRate(), after:getMixRate(), plexa.new("CliTestSource"):getMixRate())
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "8000.0\t48000.0\t48000.0\n");
}

// A name is looked up in the object's class, then in its ancestors most derived first:
// CliTestDeep publishes nothing, CliTestSource and SyModule both publish getUiLayoutStyle.
TEST_F(CliTest, InheritedMethodsComeFromTheMostDerivedAncestor) {
  const CliResult r = run(R"(
local deep = plexa.new("CliTestDeep")
local plain = plexa.new("SyModuleOutFloatArray")
deep:init()
print(deep:getUiLayoutStyle(), plain:getUiLayoutStyle(), deep:getNumOutputs())
print(plexa.isa(deep, "CliTestSource"), plexa.isa(deep, "SyModule"), plexa.isa(deep, "SyPort"), plexa.isa(42, "SyPort"))
print(plexa.const.CLITESTSOURCE_ANSWER, plexa.const.SYINPUT_CLAMP_TANH, plexa.const.SYPORT_MODE_BE)
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "77\t0\t1\ntrue\ttrue\tfalse\tfalse\n42\t2\t1\n");
}

TEST_F(CliTest, ArgumentsAndResultsConvertByTheirTypeCodes) {
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
local smp = out:getInputById(0)
smp:setNumChannels(1.0)             -- an integral float passes as an int
print(smp:getNumChannels())
smp:setNumChannels(true)            -- a boolean passes as 1
print(smp:getNumChannels())
smp:setLevel(0.1)                   -- a float parameter is rounded to 32 bits
print(string.format("%.17g", smp:getLevel()))
print(math.type(smp:getNumChannels()), math.type(smp:getLevel()))
print(out:getInputById(5), out:getInputByName(nil), out:getInputIdByName("smp"))
print(smp:getName(), type(smp:getName()))   -- a host string comes back as a Lua string
out:setName("lead")                 -- a Lua string becomes a host string
print(out:getName())
print(out:operator(8, out), out:operator(8, smp), out:operator(9, smp))  -- a KRO_Value result
print(smp:getModule() == out, rawequal(smp, out:getInputById(0)))
)");
  ASSERT_EQ(r.status, 0) << r.err;
  // 0.1 rounded to binary32 is 0.100000001490116119384765625.
  EXPECT_EQ(r.out,
            "1\n1\n0.10000000149011612\ninteger\tfloat\nnil\tnil\t0\nsmp\tstring\nlead\n1\t0\t1\ntrue\ttrue\n");
}

// A handle keeps its object's serial: once the object is gone the handle is refused, even when a
// new object now lives at the same address (which the allocator usually hands out again).
TEST_F(CliTest, AHandleOutlivingItsObjectIsRefusedEvenAtAReusedAddress) {
  const CliResult r = run(R"(
local old = plexa.buffer("abc")
local address = tostring(old):match("0x%x+")
plexa.delete(old)
local new = plexa.buffer("xy")
local ok, message = pcall(function() return old:size() end)
print(ok, new:size(), old == new)
io.stderr:write(message, "\n", "same address: ", tostring(tostring(new):match("0x%x+") == address), "\n")
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "false\t2\tfalse\n");
  EXPECT_NE(r.err.find("Buffer:size: the Buffer has been deleted"), std::string::npos) << r.err;
}

TEST_F(CliTest, ScriptsSeeTheirArguments) {
  const CliResult r = run("print(#arg, arg[1], arg[2], select('#', ...), ...)\n", {"one", "two words"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\tone\ttwo words\t2\tone\ttwo words\n");
}

TEST_F(CliTest, FloatArraysBuffersAndRecords) {
  const CliResult r = run(R"(
local fa = plexa.floatarray{0.5, -1, 3}
fa[1] = 0.25
print(#fa, fa[0], fa[1], fa[2])
print(#plexa.floatarray(0))

local out = plexa.new("SyModuleOutFloatArray")
out:init()
local buf = plexa.buffer()
print(out:saveStream(buf), #buf, buf:bytes() == "\0\0")
buf:seek(0)
print(out:readStream(buf))
local again = plexa.buffer(buf:bytes())
print(again:size(), out:readStream(again))

local rec = plexa.record{name = "gen", id = 7, gain = 0.5}
print(rec.name, rec.id, rec.gain)
rec.name = "renamed"
print(rec.name, plexa.string("text"):text(), tostring(plexa.string("t2")))
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\t0.5\t0.25\t3.0\n0\n1\t2\ttrue\n1\n2\t1\ngen\t7\t0.5\nrenamed\ttext\tt2\n");
}

// Everything a script creates is deleted when it ends, also what it never deleted itself, and the
// plugin's object counter and the host's registry are back where they started.
TEST_F(CliTest, ObjectCountsAreBackToTheirStartWhenAScriptEnds) {
  const std::string script = R"(
local a = plexa.new("CliTestSource")
a:init()
local out = plexa.new("SyModuleOutFloatArray")
out:init()
local w = out:getInputById(0):connect(a, 0)
out:getInputById(0):connect(a, 0)
out:setName("named")
out:getInputByName("smp")
local fa = plexa.floatarray(64)
out:calcStereoFloatArray(fa)
plexa.buffer("abc"); plexa.record{name = "x"}; plexa.string("s")
local before = plexa._liveobjects()
plexa.delete(a)          -- its ports go with it; the wires that read it stay, without a source
print(plexa._liveobjects() < before)
plexa.delete(fa)         -- retired: its storage stays until the end
out:getInputById(0):disconnect(w)
if arg[1] == "fail" then error("stopped half way") end
)";
  for (const char* mode : {"finish", "fail"}) {
    const CliResult r = run(script, {mode}, {{"PLEXA_OBJECT_REPORT", "1"}});
    EXPECT_EQ(r.status, std::string(mode) == "fail" ? 1 : 0) << r.err;
    unsigned c0 = 0, c1 = 0;
    size_t l0 = 0, l1 = 0;
    const size_t at = r.err.find("plexa: objects:");
    ASSERT_NE(at, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at,
                          "plexa: objects: plugin object_counter %u -> %u, host live objects %zu -> %zu", &c0, &c1,
                          &l0, &l1),
              4);
    EXPECT_EQ(c0, c1) << mode;
    EXPECT_EQ(l0, l1) << mode;
    EXPECT_EQ(c0, 9u) << "the test plugin's nine templates";
  }
}

}  // namespace
}  // namespace plexa::clitest
