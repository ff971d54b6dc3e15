// What a hostile or careless script must not be able to do to the host: free an object the plugin
// still holds, finalise a render sink twice or use it afterwards, give one userdata another's
// metatable, call a primitive on the wrong kind of object, or pile up the buffers of renders.
// Each script runs against the real plugin and prints what every attempt answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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
local _, binding = debug.getupvalue(plexa._resize, 1)
print(type(binding), pcall(debug.setmetatable, binding, debug.getmetatable(io.stderr)))
print(pcall(debug.getmetatable(io.stderr).__gc, binding))
print(pcall(debug.getregistry))
print(m:getMixRate())
)",
     "plexa render sink\n"
     "false\tscript.lua:7: plexa.render: the render sink has been closed for good\n"
     "false\tscript.lua:8: plexa.render: the render sink has been closed for good\n"
     "false\tscript.lua:10: debug.setmetatable: the metatable of a userdata cannot be changed\n"
     "false\tscript.lua:11: plexa.render: expected a render sink, got a SyModuleOscSinePure\n"
     "false\tscript.lua:14: expected a plexa object, got a userdata\n"
     "false\tscript.lua:15: debug.setupvalue: the upvalues of a C function cannot be changed\n"
     "userdata\tfalse\tscript.lua:17: debug.setmetatable: the metatable of a userdata cannot be changed\n"
     "false\tbad argument #1 to '?' (FILE* expected, got light userdata)\n"
     "false\tscript.lua:19: debug.getregistry: the registry holds the host's own state and is not open to "
     "scripts\n"
     "8000.0\n"},

    {"LongNamesAreEchoedByTheirStart", R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local name = string.rep("x", 1 << 24)
local function said(f, ...) local _, e = pcall(f, ...) return #e < 400 and e:match("%.%.%.[\"']? %(") ~= nil end
print(said(function() return out[name] end), said(plexa.new, name), said(function() return plexa.const[name] end))
print(said(out.setLevel, out, name), said(plexa.input, out, name))
)",
     "true\ttrue\ttrue\ntrue\ttrue\n"},

    // A name lookup uses its text during the call only: it makes no object that stays, however
    // often it runs (in an event at every frame, say); a name a module keeps is its own copy.
    {"NameLookupsLeaveNoObjectsBehind", R"(
local m = plexa.new("SyModuleFltBiquadRBJ"); m:init()
m:getInputByName("freq")
local before = plexa._liveobjects()
for i = 1, 1000 do
  assert(m:getInputByName("freq") ~= nil and m:getInputIdByName("q") == 4 and m:getOutputIdByName("smp") == 0)
end
print(plexa._liveobjects() - before, m:getInputByName("nosuch"), m:getInputByName("type"):getName())
m:setName("first"); m:getInputByName("dbgain")
print(m:getName(), plexa.input(m, "q"):getName())
)",
     "0\tnil\ttype\nfirst\tq\n"},

    {"RendersFreeTheirBuffersAndCheckTheRate", R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local before = plexa._liveobjects()
for i = 1, 20 do plexa.render(out, {file = "null", frames = 5000}) end
print(plexa._liveobjects() - before)
print(pcall(plexa.render, out, {file = "null", frames = 10, rate = 2^32 + 44100}))
print(pcall(plexa._sink, "null", nil, 8000, -1, 8000))
)",
     "0\n"
     "false\tscript.lua:6: plexa.render: opts.rate must be a whole sample rate in Hz from 1 to 2147483647, got "
     "4295011396.0\n"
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

// Bytes of a 32-bit value, big-endian (AU) or little-endian (WAV).
std::string bytes32(uint32_t v, bool bigEndian) {
  std::string b(4, '\0');
  for (int k = 0; k < 4; ++k) b[size_t(k)] = char((v >> (bigEndian ? 24 - 8 * k : 8 * k)) & 0xFF);
  return b;
}
std::string floatBytes(float x, bool bigEndian) {
  uint32_t v;
  std::memcpy(&v, &x, sizeof v);
  return bytes32(v, bigEndian);
}
std::string bytes16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

// A stream of unknown length (an AU file whose header says so, read through a pipe) loads in
// full; a WAV cut short loads what it holds, with a warning.
TEST_F(CliTest, LoadsamplesReadsStreamsAndTellsOfFilesCutShort) {
  // AU: ".snd", data offset 24, size unknown (all ones), 32-bit float, 8000 Hz, mono; sample k is
  // (k mod 100) / 128, exact in float.
  std::string au = ".snd" + bytes32(24, true) + bytes32(0xFFFFFFFFu, true) + bytes32(6, true) +
                   bytes32(8000, true) + bytes32(1, true);
  for (int k = 0; k < 100000; ++k) au += floatBytes(float(k % 100) / 128.0f, true);
  write("unknown.au", au);
  // WAV, mono float, whose data chunk announces 1000 frames; sample k is k / 2048. The last 100
  // frames are cut off.
  std::string data;
  for (int k = 0; k < 1000; ++k) data += floatBytes(float(k) / 2048.0f, false);
  const std::string fmt = bytes16(3) + bytes16(1) + bytes32(8000, false) + bytes32(32000, false) + bytes16(4) +
                          bytes16(32);
  std::string wav = "RIFF" + bytes32(uint32_t(4 + 8 + fmt.size() + 8 + data.size()), false) + "WAVE" + "fmt " +
                    bytes32(uint32_t(fmt.size()), false) + fmt + "data" + bytes32(uint32_t(data.size()), false) + data;
  wav.resize(wav.size() - 400);
  write("cut.wav", wav);

  const CliResult r = run(R"lua(
local dir = arg[1]
os.execute("rm -f '" .. dir .. "/fifo' && mkfifo '" .. dir .. "/fifo' && (cat '" .. dir .. "/unknown.au' > '" .. dir .. "/fifo' &)")
local fa, rate = plexa.loadsamples(dir .. "/fifo")
print(#fa // 2, rate, fa[2 * 99999], fa[2 * 99999 + 1])
local cut = plexa.loadsamples(dir .. "/cut.wav")
print(#cut // 2, cut[2 * 899])
)lua",
                          {dir_}, {{"PLEXA_PLUGIN", ""}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "100000\t8000\t0.7734375\t0.7734375\n900\t0.43896484375\n") << r.err;
  EXPECT_NE(r.err.find("plexa: warning: plexa.loadsamples: " + path("cut.wav") +
                       " is cut short: its header announces more audio than the file holds; the 900 frames that are "
                       "there were loaded"),
            std::string::npos)
      << r.err;
}

// A render that fails half way (here a script error raised by the third chunk of the render)
// exits 1 and leaves no file that looks finished: the one that was there stays as it was.
TEST_F(CliTest, AFailedRenderLeavesTheOlderFileAndNoPartOfTheNewOne) {
  write("out.wav", "an older file");
  const CliResult r = run(R"lua(
local calls = 0
plexa._hook("SyModuleOutFloatArray", "calcStereoFloatArray", function(raw)
  return function(self, fa)
    calls = calls + 1
    if calls == 3 then error("stopped half way") end
    return raw(self, fa)
  end
end)
local out = plexa.new("SyModuleOutFloatArray"); out:init()
plexa.render(out, {file = arg[1] .. "/out.wav", seconds = 60})
)lua",
                          {dir_}, {{"PLEXA_PLUGIN", ""}});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("stopped half way"), std::string::npos) << r.err;
  std::ifstream in(path("out.wav"));
  const std::string content(std::istreambuf_iterator<char>(in), {});
  EXPECT_TRUE(content == "an older file") << content.size() << " bytes";
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
}

// A request Lua's allocator cannot meet (the io library reads n bytes into a buffer of n, and a
// negative n is a size near 2^64) is a Lua error the script can catch, "not enough memory", after
// which the binding carries on; uncaught, it ends the run with that message and status 1. Under
// the sanitizers the allocator must be allowed to fail as the system's does, as in the binding fuzz.
TEST_F(CliTest, AnAllocationLuaCannotMakeIsAnErrorAndTheHostCarriesOn) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const Env env = {{"PLEXA_PLUGIN", ""},
                   {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":allocator_may_return_null=1"}};
  const CliResult r = run(R"lua(
for _, n in ipairs({-2^31, math.mininteger, 2^53}) do print(pcall(io.stderr.read, io.stderr, n)) end
local osc = plexa.new("SyModuleOscSinePure"); osc:init()
print(plexa.classname(osc))
io.stderr:read(-1)
print("not reached")
)lua",
                          {}, env);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "false\tnot enough memory\nfalse\tnot enough memory\nfalse\tnot enough memory\n"
                   "SyModuleOscSinePure\n")
      << r.err;
  EXPECT_NE(r.err.find("plexa: not enough memory\n"), std::string::npos) << r.err;
}

// More than 24 hours of audio only with --force: said before anything is rendered.
TEST_F(CliTest, RenderingMoreThanADayNeedsForce) {
  write("patch.lua", "local out = plexa.new('SyModuleOutFloatArray'); out:init(); out:setMixRate(8000); return out\n");
  const CliResult r = runPlexa({"render", path("patch.lua"), "-o", "null", "--seconds", "1e7"}, {{"PLEXA_PLUGIN", ""}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("80000000000 frames at 8000 Hz are 115 days 17.8 hours of audio (640.0 GB as float stereo), "
                       "more than 24 hours; add --force (opts.force = true) to render that much"),
            std::string::npos)
      << r.err;
  const CliResult forced =
      runPlexa({"render", path("patch.lua"), "-o", "null", "--frames", "1000", "--force"}, {{"PLEXA_PLUGIN", ""}});
  EXPECT_EQ(forced.status, 0) << forced.err;
}

}  // namespace
}  // namespace plexa::clitest
