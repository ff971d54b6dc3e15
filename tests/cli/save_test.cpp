// plexa.save and plexa render --save: the saved script rebuilds the patch, and rendering it gives
// the same bits as the original, on every example patch in both kinds of evaluation and on a patch
// that sets a little of everything a module, a port and a wire can hold.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

std::vector<float> samplesOf(const std::string& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  EXPECT_NE(f, nullptr) << file << ": " << sf_strerror(nullptr);
  if (f == nullptr) return {};
  std::vector<float> s(size_t(info.frames) * size_t(info.channels));
  sf_readf_float(f, s.data(), info.frames);
  sf_close(f);
  return s;
}

std::string textOf(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool isPatch(const std::string& file) {
  std::ifstream in(file);
  bool patch = false;
  for (std::string line; std::getline(in, line) && line.rfind("--", 0) == 0;)
    patch = patch || line.find("plexa render") != std::string::npos;
  return patch;
}

class SaveTest : public CliTest {
 protected:
  // Renders `patch` with --save, then the saved script, and compares the two renders.
  void roundTrip(const std::string& patch, const std::vector<std::string>& options, const std::string& label) {
    const std::string saved = path("saved.lua");
    std::vector<std::string> first = {"render", patch, "-o", path("original.wav"), "--seconds", "0.3", "--save", saved};
    first.insert(first.end(), options.begin(), options.end());
    const CliResult a = runPlexa(first, kRealPlugin);
    ASSERT_EQ(a.status, 0) << label << "\n" << a.err;
    // Events (notes, ramps, plexa.at) are Lua code, not settings: a patch that schedules them
    // saves the patch they start from, says so, and cannot render the same bits without them.
    if (textOf(saved).find("events (plexa.at, notes, ramps, ...)") != std::string::npos) {
      EXPECT_NE(a.err.find("are not saved"), std::string::npos) << label << "\n" << a.err;
      return;
    }
    std::vector<std::string> second = {"render", saved, "-o", path("again.wav"), "--seconds", "0.3"};
    second.insert(second.end(), options.begin(), options.end());
    const CliResult b = runPlexa(second, kRealPlugin);
    ASSERT_EQ(b.status, 0) << label << "\n" << b.err << "\n" << textOf(saved);
    const auto original = samplesOf(path("original.wav"));
    const auto again = samplesOf(path("again.wav"));
    ASSERT_EQ(original.size(), again.size()) << label;
    size_t differing = 0;
    for (size_t k = 0; k < original.size(); ++k) differing += std::memcmp(&original[k], &again[k], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u) << label << ": samples differ\n" << textOf(saved);
    double energy = 0;
    for (float x : original) energy += double(x) * x;
    EXPECT_GT(energy, 0.0) << label << ": a silent render proves little";
  }
};

TEST_F(SaveTest, EveryExamplePatchRendersTheSameBitsFromItsSavedScript) {
  int patches = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(PLEXA_SOURCE_DIR) + "/examples")) {
    if (e.path().extension() != ".lua" || !isPatch(e.path().string())) continue;
    ++patches;
    for (const bool block : {false, true}) {
      roundTrip(e.path().string(), block ? std::vector<std::string>{"--block"} : std::vector<std::string>{},
                e.path().filename().string() + (block ? " --block" : ""));
    }
  }
  EXPECT_GE(patches, 1);
}

// A little of everything: clamp modes, smoothing, channels, ranges, port modes, levels and offsets
// of ports and wires, a module's own mix rate, name and settings, a frequency table, the I/O
// module's active counts, a delay in tick-duration sync, samples from a file, resets.
const std::string kEverything = R"(
plexa.mixrate(48000)
local function module(class)
  local m = plexa.new(class)
  m:init()
  return m
end
local table12 = {}
for k = 1, 128 do table12[k] = 55 * 2 ^ ((k - 1 - 33) / 12) end
local lead = module("SyModuleOscSawPure")
lead:setFreqTable(plexa.floatarray(table12))
lead:setEnableLinear(1)
plexa.input(lead, "pitch"):setResetValue(45)
lead:setName("lead")
local wobble = module("SyModuleOscSHI")
wobble:setMixRate(22050)
plexa.input(wobble, "maxspd"):setResetValue(30)
local filter = module("SyModuleFltMoog1")
local freq = plexa.input(filter, "freq")
freq:setResetValue(0.2)
freq:setClampMode(plexa.const.SYINPUT_CLAMP_CLIP)
freq:setMinResetValue(0.05)
freq:setInterpol(0.25)
plexa.input(filter, "q"):setResetValue(0.6)
plexa.input(filter, "smp"):setNumChannels(2)
plexa.output(filter, "smp"):setNumChannels(2)
plexa.output(filter, "smp"):setOffset(0.01)
plexa.connect(lead, "smp", filter, "smp", 0.5)
local w = plexa.connect(wobble, "smp", filter, "freq", 0.1)
w:setOffset(0.02)
w:setMaxLevel(3)
local io = module("SyModuleIO")
io:setNumInputs(3)
plexa.input(io, "#3"):setResetValue(0.4)
local echo = module("SyModuleDlySimple")
echo:setTickDuration(0.5)
plexa.input(echo, "sync"):setResetValue(plexa.choices.SyModuleDlySimple.sync.on)
plexa.input(echo, "amount"):setResetValue(0.3)
plexa.input(echo, "feedback"):setMode(plexa.const.SYPORT_MODE_SE)
plexa.connect(filter, "smp", echo, "smp")
plexa.connect(io, "#3", echo, "feedback")
echo:setEnableForceSampleExactMode(1)
local player = module("SyModuleExtSample")
plexa.output(player, "smp"):setLevel(0.25)
local out = module("SyModuleOutFloatArray")
out:setNumIterations(2)
out:setLevel(0.8)
plexa.connect(echo, "smp", out, "smp")
plexa.connect(player, "smp", out, "smp")
out:reset()
plexa.loadsamples(arg[1], {into = player})
return out
)";

TEST_F(SaveTest, EverythingAModulePortAndWireHoldsComesBack) {
  // A mono 22.05 kHz file: converted to the player's 48 kHz when loaded.
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path("tone.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> tone(4000);
  for (size_t k = 0; k < tone.size(); ++k) tone[k] = float(0.5 * std::sin(k * 0.05));
  sf_writef_float(f, tone.data(), sf_count_t(tone.size()));
  sf_close(f);

  std::string patch = kEverything;
  // Appended rather than "\"" + path(...): GCC 12 at -O3 warns falsely (-Wrestrict) about that.
  std::string tonePath = "\"";
  tonePath += path("tone.wav");
  tonePath += '"';
  patch.replace(patch.find("arg[1]"), 6, tonePath);
  const std::string file = write("everything.lua", patch);
  for (const bool block : {false, true})
    roundTrip(file, block ? std::vector<std::string>{"--block"} : std::vector<std::string>{},
              block ? "everything --block" : "everything");

  // What a reader finds in the saved script.
  const std::string saved = textOf(path("saved.lua"));
  for (const char* line : {"plexa.mixrate(48000)", "local lead = module(\"SyModuleOscSawPure\", {pitch = 45})",
                           "lead:setEnableLinear(1)", "lead:setFreqTable(plexa.floatarray{", "setMixRate(22050)",
                           "port:setClampMode(1)", "port:setInterpol(0.25)", "port:setMinResetValue(0.05)",
                           "setNumChannels(2)", "setNumInputs(3)", "setTickDuration(0.5)",
                           "setEnableForceSampleExactMode(1)", "setNumIterations(2)", "w:setMaxLevel(3)",
                           "wire(lead, \"smp\", fltMoog1, \"smp\", 0.5)", "0.1, 0.02)", "outFloatArray:reset()",
                           "{rate = 48000}", "return outFloatArray"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
}

// Patches that saved scripts used to get wrong, each rendered again from its save to the same
// bits, per sample and in blocks: modules named as the script's own helpers and the globals it
// uses; a triggered sampler's samples, which survive a reset; an unwired noise module, whose
// seeds at init come before the patch's own noise's; more modules than a Lua function holds
// local variables; a reset called on a module that is not saved, which still reset those it
// reached; and inputs whose value was last refreshed (by setResetValue on an unwired input, or by
// a reset) with another level or offset than their final ones, which a block render reads.
TEST_F(SaveTest, PatchesThatSavedWrongComeBackWithTheirBits) {
  struct Case {
    const char* label;
    const char* patch;
  };
  const Case cases[] = {
      {"helper names", R"(
plexa.mixrate(48000)
local function named(class, name)
  local m = plexa.new(class)
  m:init()
  m:setName(name)
  return m
end
local saw = named("SyModuleOscSawPure", "module")
local filter = named("SyModuleFltMoog1", "wire")
local shaper = named("SyModuleWSTanh", "plexa")
local pan = named("SyModulePan", "_ENV")
local ring = named("SyModuleWSSin", "math")
local out = named("SyModuleOutFloatArray", "string")
plexa.input(filter, "freq"):setResetValue(0.3)
plexa.input(filter, "freq"):setLevel(0.5)
plexa.output(shaper, "smp"):setOffset(0.01)
plexa.input(ring, "smp"):setOffset(0.001)
plexa.connect(saw, "smp", filter, "smp")
plexa.connect(filter, "smp", shaper, "smp", 0.7)
plexa.connect(shaper, "smp", ring, "smp")
plexa.connect(ring, "smp", pan, "smp")
plexa.connect(pan, "smp", out, "smp")
return out
)"},
      {"sampler reset after its samples", R"(
plexa.mixrate(8000)
local sampler = plexa.new("SyModuleSampler")
sampler:init()
local frames = {}
for k = 1, 2000 do
  local x = 0.5 * math.sin(k * 0.05)
  frames[2 * k - 1], frames[2 * k] = x, -x
end
sampler:setSamples(plexa.floatarray(frames))
sampler:setLoop(1)
plexa.input(sampler, "trigger"):setResetValue(1)
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.connect(sampler, "smp", out, "smp")
out:reset()
return out
)"},
      {"noise the output does not reach", R"(
plexa.mixrate(8000)
local function make(class)
  local m = plexa.new(class)
  m:init()
  return m
end
local spare = make("SyModuleOscNoise1")
local noise = make("SyModuleOscNoise1")
local filter = make("SyModuleFltMoog1")
local spareFilter = make("SyModuleFltBiquadRBJ")
plexa.connect(noise, "smp", spareFilter, "smp")
plexa.input(filter, "freq"):setResetValue(0.2)
local out = make("SyModuleOutFloatArray")
plexa.connect(noise, "smp", filter, "smp")
plexa.connect(filter, "smp", out, "smp")
return out
)"},
      {"a chain of 300 modules", R"(
plexa.mixrate(8000)
local function make(class)
  local m = plexa.new(class)
  m:init()
  return m
end
local last = make("SyModuleOscSinePure")
for k = 1, 300 do
  local shaper = make(k % 2 == 0 and "SyModuleWSTanh" or "SyModuleWSSin")
  plexa.connect(last, "smp", shaper, "smp")
  last = shaper
end
local out = make("SyModuleOutFloatArray")
plexa.connect(last, "smp", out, "smp")
out:reset()
return out
)"},
      {"refreshes", R"(
plexa.mixrate(44100)
local function make(class)
  local m = plexa.new(class)
  m:init()
  return m
end
local function ring()
  local m = make("SyModuleWSRingModulator")
  plexa.input(m, "amount"):setResetValue(0.03)
  return m
end
-- Reset after its offset changed, by the reset of a panner the output does not reach.
local a = ring()
plexa.input(a, "smp"):setResetValue(-0.45)
plexa.input(a, "smp"):setOffset(0.57)
local pan = make("SyModulePan")
plexa.connect(a, "smp", pan, "smp")
pan:reset()
-- The offset set before the reset value, and nothing reset since.
local b = ring()
plexa.input(b, "smp"):setOffset(0.25)
plexa.input(b, "smp"):setResetValue(-0.3)
-- A level changed after the reset.
local c = ring()
plexa.input(c, "smp"):setResetValue(0.6)
c:reset()
plexa.input(c, "smp"):setLevel(0.4)
local out = make("SyModuleOutFloatArray")
plexa.connect(a, "smp", out, "smp", 0.5)
plexa.connect(b, "smp", out, "smp", 0.5)
plexa.connect(c, "smp", out, "smp", 0.5)
return out
)"},
  };
  for (const Case& c : cases) {
    const std::string file = write("patch.lua", c.patch);
    roundTrip(file, {}, c.label);
    roundTrip(file, {"--block"}, std::string(c.label) + " --block");
  }
}

// -0.0 and NaNs of both signs in every kind of place a number is saved come back bit for bit.
TEST_F(CliTest, SignedZerosAndNaNsAreSavedBitForBit) {
  const CliResult r = run(R"(
local function make(class)
  local m = plexa.new(class)
  m:init()
  return m
end
local nan = math.abs(0 / 0)
local values = {-0.0, nan, -nan}
local function build(osc, out, wire, v)
  plexa.input(osc, "phase"):setResetValue(v)
  plexa.input(osc, "pitch"):setOffset(v)
  plexa.output(osc, "smp"):setLevel(v)
  wire:setOffset(v)
end
local function bits(osc, out, wire)
  local input, output = plexa.input(osc, "phase"), plexa.output(osc, "smp")
  local got = {}
  for _, x in ipairs({input:getResetValue(), plexa.input(osc, "pitch"):getOffset(), output:getLevel(), wire:getOffset()}) do
    got[#got + 1] = string.format("%08x", string.unpack("<I4", string.pack("<f", x)))
  end
  return table.concat(got, " ")
end
for _, v in ipairs(values) do
  local osc, out = make("SyModuleOscSinePure"), make("SyModuleOutFloatArray")
  local wire = plexa.connect(osc, "smp", out, "smp")
  build(osc, out, wire, v)
  plexa.save(out, arg[1])
  local again = dofile(arg[1])
  local source = plexa.input(again, "smp"):getConnectionById(0)
  print(bits(osc, out, wire), bits(source:getModule(), again, source))
end
)", {path("saved.lua")}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto l = lines(r.out);
  const char* const want[] = {"80000000", "7fc00000", "ffc00000"};
  ASSERT_EQ(l.size(), 3u) << r.out;
  for (size_t k = 0; k < 3; ++k) {
    const std::string four = std::string(want[k]) + " " + want[k] + " " + want[k] + " " + want[k];
    EXPECT_EQ(l[k], four + "\t" + four);
  }
}

// The walks of plexa.save and plexa.graph keep their own stacks: a chain of 200,000 stand-in
// modules (real ones take about 90 KB each) is walked whole, where recursion ran out of stack
// near 80,000.
TEST_F(CliTest, SaveAndGraphWalkAChainOfAnyLength) {
  const CliResult r = run(R"(
-- A stand-in module with one input wired from the one before: it is its own port and wire.
local StandIn = {}
StandIn.__index = StandIn
function StandIn:getNumInputs() return 1 end
function StandIn:getInputById(i) if i == 0 then return self end end
function StandIn:getNumConnections() return self.source and 1 or 0 end
function StandIn:getConnectionById() return self end
function StandIn:getModule() return self.source end
function StandIn:getOutputId() return 0 end
function StandIn:getLevel() return 1 end
local first = setmetatable({}, StandIn)
local last = first
for k = 2, 200000 do last = setmetatable({source = last}, StandIn) end
local up = plexa._upstream(last)
print(#up, up[1] == last, up[#up] == first)
local order, index, wires = plexa._graphwalk(last)
print(#order, #wires, order[1] == first, order[#order] == last, wires[1].from == first)
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "200000\ttrue\ttrue\n200000\t199999\ttrue\ttrue\ttrue\n");
}

// The property: a random patch (tests/cli/random_patch.lua) saved and rendered from its save gives
// the same bits, and every saved script runs. The classes come from the plugin's class list, each
// the `first` of three patches (so a class added later is covered without an edit); every other
// patch renders in blocks.
TEST_F(SaveTest, RandomPatchesOfEveryClassComeBackBitForBit) {
  const CliResult list = run(R"(
for _, name in ipairs(plexa.classes()) do
  local probe = plexa.new(name)
  if name ~= "SyModule" and plexa.isa(probe, "SyModule") then print(name) end
  plexa.delete(probe)
end
)", {}, kRealPlugin);
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> classes = lines(list.out);
  ASSERT_GE(classes.size(), 30u) << list.out;
  const std::string generator = std::string(PLEXA_SOURCE_DIR) + "/tests/cli/random_patch.lua";
  const std::string saved = path("saved.lua");
  size_t patches = 0, running = 0, equal = 0, silent = 0;
  std::set<std::string> made, inSaves;
  for (size_t k = 0; k < 3 * classes.size(); ++k) {
    const std::string& first = classes[k % classes.size()];
    std::vector<std::string> args = {"render", generator, "-o", "-", "--seconds", "0.05", "--save", saved};
    if (k % 2 == 1) args.push_back("--block");
    const std::vector<std::string> patchArgs = {"--", "seed=" + std::to_string(k + 1), "first=" + first};
    std::vector<std::string> original = args;
    original.insert(original.end(), patchArgs.begin(), patchArgs.end());
    const CliResult a = runPlexa(original, kRealPlugin);
    ASSERT_EQ(a.status, 0) << "seed " << k + 1 << "\n" << a.err;
    ++patches;
    made.insert(first);
    const std::string text = textOf(saved);
    for (const std::string& c : classes)
      if (text.find("module(\"" + c + "\"") != std::string::npos) inSaves.insert(c);
    std::vector<std::string> again = {"render", saved, "-o", "-", "--seconds", "0.05"};
    if (k % 2 == 1) again.push_back("--block");
    const CliResult b = runPlexa(again, kRealPlugin);
    EXPECT_EQ(b.status, 0) << "seed " << k + 1 << "\n" << b.err << "\n" << text;
    if (b.status != 0) continue;
    ++running;
    EXPECT_EQ(a.out.size(), b.out.size()) << "seed " << k + 1;
    const bool same = a.out == b.out;
    EXPECT_TRUE(same) << "seed " << k + 1 << ": the saved patch renders other bits\n" << text;
    equal += same;
    silent += a.out.find_first_not_of('\0') == std::string::npos;
  }
  EXPECT_EQ(made.size(), classes.size());
  std::cout << "random patches: " << patches << ", classes made " << made.size() << " of " << classes.size()
            << " (in the saved scripts: " << inSaves.size() << "), equal bits: " << equal << ", saves running: " << running
            << ", silent renders: " << silent << "; never reached:";
  for (const std::string& c : classes)
    if (inSaves.count(c) == 0) std::cout << " " << c;
  std::cout << "\n";
  RecordProperty("patches", int(patches));
  RecordProperty("classes", int(made.size()));
  RecordProperty("equal", int(equal));
  RecordProperty("running", int(running));
}

// What a person edits: the sequencer's steps are lists of numbers (up to the last that is not the
// default), no binary record; a sample beside the saved script is found from the script's own
// folder, so the folder moves as a whole and renders from anywhere, while one in another tree keeps
// its absolute path. The saved script renders the original's bits from another working folder.
TEST_F(SaveTest, SavedPatchesHoldStepsAsNumbersAndSamplesBesideThemByRelativePath) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(PLEXA_SOURCE_DIR) / "examples" / "samples" / "pluck.wav";
  fs::create_directories(path("song/samples"));
  fs::copy_file(source, path("song/samples/pluck.wav"));
  const std::string patch = R"(
plexa.mixrate(44100)
local seq = plexa.module("SyModuleSeqStep", {rate = 8, gatelen = 0.5})
seq:setNumSteps(4)
for i, hz in ipairs({110, 146.83, 0.1, 220}) do seq:setStep(i - 1, hz) end
seq:setGate(2, 0)
local saw = plexa.module("SyModuleOscSawPure", {pitch = plexa.output(seq, "smp"), volume = 0.3})
local near = plexa.module("SyModuleSampler", {trigger = plexa.output(seq, "gate")})
near:setSamples((plexa.loadsamples(arg[1])))
local far = plexa.module("SyModuleSampler", {trigger = plexa.output(seq, "gate")})
far:setSamples((plexa.loadsamples(arg[2])))
local mix = plexa.module("SyModuleMix4", {smp1 = saw, smp2 = near, smp3 = far})
return plexa.module("SyModuleOutFloatArray", {smp = mix})
)";
  write("song/patch.lua", "arg = {'" + path("song/samples/pluck.wav") + "', '" + source.string() + "'}\n" + patch);
  const std::string saved = path("song/saved.lua");
  const CliResult a = runPlexa({"render", path("song/patch.lua"), "-o", path("original.wav"), "--seconds", "1",
                                "--save", saved},
                               kRealPlugin);
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string text = textOf(saved);
  EXPECT_EQ(text.find("readStream"), std::string::npos) << text;
  EXPECT_NE(text.find("for i, value in ipairs({110, 146.83, 0.1, 220}) do seqStep:setStep(i - 1, value) end"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("for i, value in ipairs({1, 1, 0}) do seqStep:setGate(i - 1, value) end"), std::string::npos)
      << text;
  EXPECT_NE(text.find("plexa.loadsamples(here .. \"samples/pluck.wav\")"), std::string::npos) << text;
  // The source tree and the test's scratch folder share no folder below the root only when the
  // scratch folder is elsewhere (/tmp): then the other sample keeps its absolute path.
  if (fs::path(dir_).begin() != fs::path(dir_).end() &&
      *std::next(fs::path(dir_).begin()) != *std::next(fs::path(PLEXA_SOURCE_DIR).begin())) {
    EXPECT_NE(text.find("plexa.loadsamples(\"" + fs::canonical(source).string() + "\")"), std::string::npos) << text;
  }
  // Moved elsewhere and rendered from another folder: the same bits.
  fs::rename(path("song"), path("moved"));
  fs::create_directories(path("elsewhere"));
  const CliResult b = runProgram("/bin/sh", {"-c", "cd '" + path("elsewhere") + "' && '" + PLEXA_EXE +
                                                     "' render ../moved/saved.lua -o ../again.wav --seconds 1"},
                                 kRealPlugin);
  ASSERT_EQ(b.status, 0) << b.err << "\n" << text;
  const auto original = samplesOf(path("original.wav"));
  const auto again = samplesOf(path("again.wav"));
  ASSERT_EQ(original.size(), again.size());
  EXPECT_EQ(std::memcmp(original.data(), again.data(), original.size() * sizeof(float)), 0);
}

// A setting the patch gave in units is saved in those units, converted again at the rate and the
// tempo the saved script sets first; one set afterwards by
// the plugin's own method is saved as the number it holds.
TEST_F(SaveTest, SettingsGivenInUnitsAreSavedInThemAndRenderTheSameBits) {
  struct Case {
    const char* label;
    const char* preamble;
    const char* rateLine;   // what the saved script must start by setting
    const char* tempoLine;  // "1/8" is beats at the tempo: the saved script sets it too
    std::string freq;       // within what the biquad reaches at the rate
  };
  const Case cases[] = {
      {"44.1 kHz at 140 bpm", "plexa.mixrate(44100)\nplexa.tempo(140)\n", "plexa.mixrate(44100)", "plexa.tempo(140)",
       "1000Hz"},
      {"the default rate and tempo", "", "plexa.mixrate(8000)", "plexa.tempo(120)", "150Hz"},
  };
  for (const Case& c : cases) {
    const std::string patch = std::string(c.preamble) + R"(
local saw = plexa.module("SyModuleOscSawPure", {pitch = "C4", volume = "-6dB", phase = 0.25})
local low = plexa.module("SyModuleFltBiquadRBJ", {smp = saw, freq = ")" + c.freq + R"(", q = 0.5})
local high = plexa.module("SyModuleFltBiquadRBJ", {smp = low, freq = "100Hz", type = "highpass"})
local echo = plexa.module("SyModuleDlySimple", {smp = high, millisec = "1/8", amount = 0.5, feedback = 0.25})
-- Set again by number after its units: the number is what the port holds.
plexa.input(high, "freq"):setResetValue(0.125)
return plexa.module("SyModuleOutFloatArray", {smp = echo})
)";
    write("units.lua", patch);
    roundTrip(path("units.lua"), {}, c.label);
    const std::string text = textOf(path("saved.lua"));
    for (const std::string& given : std::vector<std::string>{"pitch = \"C4\"", "volume = \"-6dB\"", "phase = 0.25", "freq = \"" + c.freq + "\"",
                                    "q = 0.5", "type = \"highpass\"", "millisec = \"1/8\"", "freq = 0.125"}) {
      EXPECT_NE(text.find(given), std::string::npos) << c.label << ": no " << given << "\n" << text;
    }
    EXPECT_EQ(text.find("100Hz"), std::string::npos) << c.label << "\n" << text;
    EXPECT_NE(text.find(std::string("\n") + c.rateLine + "\n"), std::string::npos) << c.label << "\n" << text;
    EXPECT_NE(text.find(std::string("\n") + c.tempoLine + "\n"), std::string::npos) << c.label << "\n" << text;
  }
}

TEST_F(CliTest, SavingRefusesWhatIsNoPatchAndWhereItCannotWrite) {
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
print(pcall(plexa.save, 42, "x.lua"))
print(pcall(plexa.save, out, "/nonexistent-folder/x.lua"))
print(pcall(plexa.save, out))
)");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), 3u) << r.out;
  EXPECT_NE(l[0].find("plexa.save: expected the module a patch ends in, got 42"), std::string::npos) << l[0];
  EXPECT_NE(l[1].find("plexa.save: cannot write /nonexistent-folder/x.lua"), std::string::npos) << l[1];
  EXPECT_NE(l[2].find("plexa.save: expected a file name, got nil"), std::string::npos) << l[2];
}

}  // namespace
}  // namespace plexa::clitest
