// What a hostile or careless script must not be able to do to the host: free an object the plugin
// still holds, finalise a render sink twice or use it afterwards, give one userdata another's
// metatable, call a primitive on the wrong kind of object, or pile up the buffers of renders.
// Each script runs against the real plugin and prints what every attempt answered.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

struct Case {
  const char* name;
  const char* script;
  const char* out;  // what it prints, in order
};

const Case kCases[] = {
    {"ObjectsHandedToThePluginStayAlive", R"(
local osc = plexa.new("SyModuleOscSinePure"); osc:init()
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local w = plexa.connect(osc, "smp", out, "smp")
local s = plexa.string("ui")
w:setUiObject(s)
plexa.delete(s)                      -- retired: the wire may still read it
print(w:getUiObject())
local rec = plexa.record{name = "gen"}
local smp = plexa.new("SyModuleExtSample"); smp:init()
smp:uiSetAudioGenerator(rec)
plexa.delete(rec)
smp:setName("x")                     -- writes the name into the generator
print(smp:getName())
local other = plexa.new("SyModuleOscSinePure"); other:init()
w:setUiObject(other)
print(pcall(plexa.delete, other))    -- a module held by the plugin is not deleted
w:setUiObject(nil)
print(pcall(plexa.delete, other))    -- let go: now it can be
print(pcall(w.setUiObject, w, out:getInputById(0)))
)",
     "ui\nx\n"
     "false\tscript.lua:17: plexa.delete: the SyModuleOscSinePure is kept by a SyConnection "
     "(SyConnection.setUiObject); give that method another object or nothing first, or leave the "
     "SyModuleOscSinePure to the end of the script\n"
     "true\n"
     "false\tscript.lua:20: SyConnection.setUiObject: argument 1: a SyInput belongs to the plugin and goes "
     "with its owner, but this method keeps what it is given; it takes objects the script created\n"},

    {"PrimitivesCheckTheKindOfTheirArguments", R"(
local osc = plexa.new("SyModuleOscSinePure")
print(pcall(plexa._resize, osc, 0))
local fa = plexa.floatarray(4)
print(pcall(plexa._resize, fa, 1.5))
print(pcall(plexa._resize, fa, 5))
local str = plexa.string("t")
print(pcall(str.text, osc))
local buf = plexa.buffer("abc")
print(pcall(buf.bytes, osc))
print(pcall(buf.size, str))
)",
     "false\tscript.lua:3: plexa._resize: expected a float array, got a SyModuleOscSinePure\n"
     "false\tscript.lua:5: plexa._resize: expected a whole number of elements, got 1.5\n"
     "false\tscript.lua:6: plexa._resize: 5 elements is more than the float array holds (4)\n"
     "false\tscript.lua:8: String:text: expected a String, got a SyModuleOscSinePure\n"
     "false\tscript.lua:10: Buffer:bytes: expected a Buffer, got a SyModuleOscSinePure\n"
     "false\tscript.lua:11: Buffer:size: expected a Buffer, got a String\n"},

    {"TheRenderSinkSurvivesItsMetatable", R"(
local sink = plexa._sink("null", nil, 8000, 10, 8000)
print(getmetatable(sink))
local mt = debug.getmetatable(sink)
local fa = plexa.floatarray(4)
mt.__gc(sink); mt.__gc(sink)
print(pcall(sink.write, sink, fa, 1))
print(pcall(sink.close, sink))
local m = plexa.new("SyModuleOscSinePure")
print(pcall(debug.setmetatable, m, mt))
print(pcall(mt.__index.write, m, fa, 1))
mt.__gc(m)
local hmt = debug.getmetatable(m)
print(pcall(hmt.__index, sink, "getName"))
print(pcall(debug.setupvalue, plexa.string, 1, 5))
print(m:getMixRate())
)",
     "plexa render sink\n"
     "false\tscript.lua:7: plexa.render: the render sink has been closed for good\n"
     "false\tscript.lua:8: plexa.render: the render sink has been closed for good\n"
     "false\tscript.lua:10: debug.setmetatable: the metatable of a userdata cannot be changed\n"
     "false\tscript.lua:11: plexa.render: expected a render sink, got a SyModuleOscSinePure\n"
     "false\tscript.lua:14: expected a plexa object, got a userdata\n"
     "false\tscript.lua:15: debug.setupvalue: the upvalues of a C function cannot be changed\n"
     "8000.0\n"},

    {"RendersFreeTheirBuffersAndCheckTheRate", R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local before = plexa._liveobjects()
for i = 1, 20 do plexa.render(out, {file = "null", frames = 5000}) end
print(plexa._liveobjects() - before)
print(pcall(plexa.render, out, {file = "null", frames = 10, rate = 2^32 + 44100}))
print(pcall(plexa._sink, "null", nil, 8000, -1, 8000))
)",
     "0\n"
     "false\tscript.lua:6: plexa.render: opts.rate must be a sample rate in Hz from 1 to 2147483647, got "
     "4295011396\n"
     "false\tscript.lua:7: plexa.render: cannot render -1 frames\n"},
};

class HardeningTest : public CliTest, public ::testing::WithParamInterface<Case> {};

TEST_P(HardeningTest, EveryAttemptIsAnsweredAndNothingBreaks) {
  const CliResult r = run(GetParam().script, {}, {{"PLEXA_PLUGIN", ""}});
  EXPECT_EQ(r.status, 0) << r.err;
  // Messages name the script by its path in the scratch folder.
  std::string out = r.out;
  const std::string folder = dir_ + "/";
  for (size_t at; (at = out.find(folder)) != std::string::npos;) out.erase(at, folder.size());
  EXPECT_EQ(out, GetParam().out) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Scripts, HardeningTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace plexa::clitest
