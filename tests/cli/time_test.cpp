// Music over time end to end: events change their own frame and later ones, never earlier ones,
// per sample and in blocks; their order; ramps, envelopes and instruments checked frame by frame
// in raw renders; note names; a render's default length; errors inside events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// The left channel of a raw float32 stereo render (plexa render -o -).
std::vector<float> leftChannel(const std::string& raw) {
  std::vector<float> all(raw.size() / sizeof(float));
  std::memcpy(all.data(), raw.data(), all.size() * sizeof(float));
  std::vector<float> left;
  for (size_t k = 0; k + 1 < all.size(); k += 2) left.push_back(all[k]);
  return left;
}

class TimeTest : public CliTest {
 protected:
  // Renders `patch` (8000 Hz, the module's default) to raw floats: the left channel.
  std::vector<float> render(const std::string& patch, int frames, bool block, const Env& env = {}) {
    Env all = env;
    all.emplace_back("PATCH_BLOCK", block ? "1" : "0");
    const CliResult r = runPlexa({"render", write("patch.lua", patch), "-o", "-", "--frames", std::to_string(frames)}, all);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<float> left = leftChannel(r.out);
    EXPECT_EQ(left.size(), size_t(frames)) << r.err;
    left.resize(size_t(frames));
    return left;
  }

  // Compares every frame with expected(frame); reports the first few that differ.
  template <typename F>
  void expectFrames(const std::vector<float>& got, F expected, const std::string& what) {
    int bad = 0;
    for (size_t k = 0; k < got.size() && bad < 5; ++k) {
      const float want = expected(int(k));
      if (got[k] != want) {
        ADD_FAILURE() << what << ": frame " << k << " is " << got[k] << ", expected " << want;
        ++bad;
      }
    }
  }
};

// A counter whose output at frame k is (k + 1) x step. The events double the step at frame F and
// triple it at F + 1, so the render shows the frame each change took effect at, and a block of one
// frame between them.
const std::string kStepPatch = R"(
local counter = plexa.new("CliTestCounter")
counter:init()
local step = plexa.input(counter, "step")
step:setResetValue(1 / 65536)
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(os.getenv("PATCH_BLOCK")))
plexa.connect(counter, "out", out, "smp")
local f = tonumber(os.getenv("EVENT_FRAME"))
plexa.at(f / 8000, function() step:setResetValue(2 / 65536) end)
plexa.at((f + 1) / 8000, function() step:setResetValue(3 / 65536) end)
return out
)";

TEST_F(TimeTest, AnEventChangesItsFrameAndLaterNeverEarlier) {
  // Frames before the event: around the output module's 64-frame multiples, its 4096-frame blocks
  // and the renderer's 16384-frame chunks.
  for (bool block : {false, true})
    for (int f : {1, 63, 64, 4095, 4096, 4097, 16385}) {
      const std::vector<float> got = render(kStepPatch, f + 40, block, {{"EVENT_FRAME", std::to_string(f)}});
      expectFrames(got, [f](int k) { return float(double(k + 1) * (k < f ? 1 : k == f ? 2 : 3) / 65536.0); },
                   std::string(block ? "block" : "per sample") + ", event at frame " + std::to_string(f));
    }
}

TEST_F(CliTest, EventsOfOneFrameRunInTheOrderTheyWereScheduledAndMayScheduleMore) {
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local log = {}
local function note(s) log[#log + 1] = s end
plexa.at(0.5, function(t) note("a at " .. t .. " now " .. plexa.now()) end)
plexa.at(0.25, function() note("early") end)
plexa.at(0.5, function()
  note("b")
  plexa.at(0.5, function() note("b's own") end)
  plexa.at(0.75, function() note("later") end)
end)
plexa.at(0.5 + 1 / 32000, function() note("c") end)  -- frame 4000.25: the same frame
plexa.every(0.25, function(t) note("every " .. t) end, 0.25, 0.75)
plexa.tempo(120)
plexa.score({{1.75, note, "score beat 1.75"}}, {beats = true})
plexa.render(out, {file = "null", seconds = 1})
print(table.concat(log, ", "))
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "early, every 0.25, a at 0.5 now 0.5, b, c, every 0.5, b's own, later, score beat 1.75\n");
}

TEST_F(TimeTest, ARampReachesItsTargetAtItsEndFrame) {
  // From 0 to 1 in 800 frames from frame 800, updated every 48 frames and at its end; then from 1
  // to 0.25 exponentially in 64 frames from frame 2400 (halfway 0.5), updated every 32 frames.
  const std::string patch = R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(os.getenv("PATCH_BLOCK")))
local smp = plexa.input(out, "smp")
plexa.controlperiod(48)
plexa.at(0.1, function() plexa.ramp(smp, 1, 0.1) end)
plexa.at(0.3, function() plexa.controlperiod(32); plexa.ramp({out, "smp"}, 0.25, 64 / 8000, "exp") end)
return out
)";
  for (bool block : {false, true}) {
    const std::vector<float> got = render(patch, 2600, block);
    expectFrames(got, [](int k) {
      if (k < 800) return 0.0f;
      if (k < 1600) return float(48.0 * ((k - 800) / 48) / 800.0);
      if (k < 2432) return 1.0f;
      return k < 2464 ? 0.5f : 0.25f;
    }, block ? "block" : "per sample");
  }
}

TEST_F(TimeTest, RampsMoveAWiresLevelAndTheOutputModulesLevel) {
  // A source at 0.5 through a wire whose level goes from 1 to 0.5 in 64 frames from the start; the
  // output module's level from 1 to 4 exponentially in 64 frames from frame 200 (2 halfway).
  const std::string patch = R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(os.getenv("PATCH_BLOCK")))
local source = plexa.module("CliTestSource", {value = 0.5})
local wire = plexa.connect(source, 0, out, 0)
plexa.ramp(wire, 0.5, 64 / 8000)
plexa.at(200 / 8000, function() plexa.ramp(out, 4, 64 / 8000, "exp") end)
return out
)";
  for (bool block : {false, true}) {
    const std::vector<float> got = render(patch, 400, block);
    expectFrames(got, [](int k) {
      const double wire = k < 32 ? 1 : k < 64 ? 0.75 : 0.5;
      const double level = k < 232 ? 1 : k < 264 ? 2 : 4;
      return float(0.5 * wire * level);
    }, block ? "block" : "per sample");
  }
}

// A bent ramp from 0 to 1 is at (1 - e^(c/2)) / (1 - e^c) = 1 / (1 + e^(c/2)) halfway: with
// c = -4 (fast first) 1 / (1 + e^-2) = 0.8807970779778823, with c = 4 (slow first) 0.11920292202211755.
TEST_F(CliTest, ABentRampMovesFastOrSlowFirst) {
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local smp = plexa.input(out, "smp")
plexa.controlperiod(1)
for _, c in ipairs({-4, 4}) do
  plexa.ramp(smp, 1, 0.01, c)
  -- At frame 41 this event runs before the ramp's own update (scheduled later): it reads frame 40's.
  plexa.at(41 / 8000, function() print(string.format("%.9f", smp:getResetValue())) end)
  plexa.render(out, {file = "null", seconds = 0.02})
  smp:setResetValue(0)
end
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0.880797088\n0.119202919\n");  // the values as 32-bit floats
}

TEST_F(TimeTest, AnEnvelopesAttackDecayAndReleaseTakeTheirLengths) {
  // Attack 80 frames, decay 160, release 320, updated every frame. On at frame 800, off at 1600,
  // on again at 1760 in the middle of the release, off at 2400. The restart runs before the
  // release's update of frame 1760, so it moves on from the value of frame 1759, without a jump.
  const std::string patch = R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(os.getenv("PATCH_BLOCK")))
plexa.controlperiod(1)
local env = plexa.envelope{attack = 0.01, decay = 0.02, sustain = 0.5, release = 0.04, target = plexa.input(out, "smp")}
env:on(0.1)
env:off(0.2)
env:on(0.22)
env:off(0.3)
return out
)";
  for (bool block : {false, true}) {
    const std::vector<float> got = render(patch, 2800, block);
    expectFrames(got, [](int k) {
      if (k < 800) return 0.0f;
      if (k < 880) return float((k - 800) / 80.0);
      if (k < 1040) return float(1.0 + (0.5 - 1.0) * ((k - 880) / 160.0));
      if (k < 1600) return 0.5f;
      if (k < 1760) return float(0.5 - 0.5 * ((k - 1600) / 320.0));
      const double restart = float(0.5 - 0.5 * (159 / 320.0));
      if (k < 1840) return float(restart + (1.0 - restart) * ((k - 1760) / 80.0));
      if (k < 2000) return float(1.0 - 0.5 * ((k - 1840) / 160.0));
      if (k < 2400) return 0.5f;
      if (k < 2720) return float(0.5 - 0.5 * ((k - 2400) / 320.0));
      return 0.0f;
    }, block ? "block" : "per sample");
  }
}

TEST_F(TimeTest, AnInstrumentTakesOverTheOldestVoiceAndPrefersAFreeOne) {
  // Each voice is a source whose value is the note's pitch; its input level, moved by an envelope
  // without attack or release, is the gate; its wire's level the velocity (1/2048). Two voices,
  // A4 at 0 s and A3 at 0.25 s for 1 s each; A5 at 0.5 s takes over the A4 voice, whose end at 1 s
  // then changes nothing; A2 at 1.3 s finds the A3 voice free (since 1.25 s) while A5 still plays.
  const std::string patch = R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(os.getenv("PATCH_BLOCK")))
plexa.controlperiod(1)
local inst = plexa.instrument{voices = 2, build = function(voice)
  local source = plexa.module("CliTestSource")
  local gate = plexa.envelope{attack = 0, decay = 0, sustain = 1, release = 0, target = {source, "value", "level"}}
  plexa.input(source, "value"):setLevel(0)
  return {output = source, pitch = {source, "value"}, gate = gate}
end}
inst:into(plexa.input(out, "smp"))
inst:note(0, 1, "A4", 1 / 2048)
inst:note(0.25, 1, "A3", 1 / 2048)
inst:note(0.5, 1, "A5", 1 / 2048)
inst:note(1.3, 0.5, 45, 1 / 2048)
return out
)";
  for (bool block : {false, true}) {
    const std::vector<float> got = render(patch, 15000, block);
    expectFrames(got, [](int k) {
      const double sum = k < 2000 ? 440 : k < 4000 ? 440 + 220 : k < 10000 ? 880 + 220 : k < 10400 ? 880
                         : k < 12000 ? 880 + 110 : k < 14400 ? 110 : 0;
      return float(sum / 2048.0);
    }, block ? "block" : "per sample");
  }
}

TEST_F(TimeTest, GatesPulseATriggerOrHoldAnInputForTheNote) {
  // One instrument holds its source's value at 1 for each note (0.1 s from 0.1 s, 0.05 s from
  // 0.3 s); the other pulses its source's value to 1 for one frame at each note's start (0.5 s and
  // 0.6 s, frames 4000 and 4800). The wires scale by the velocities 1/2 and 1/4.
  const std::string patch = R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
out:setEnableBlockMode(tonumber(os.getenv("PATCH_BLOCK")))
local function source() return plexa.module("CliTestSource") end
local held = plexa.instrument{build = function()
  local s = source()
  return {output = s, hold = plexa.input(s, "value")}
end}
local pulsed = plexa.instrument{build = function()
  local s = source()
  return {output = s, gate = {s, "value"}}
end}
held:into(out)
pulsed:into(out)
held:note(0.1, 0.1, "A4", 0.5)
held:note(0.3, 0.05, "A4", 0.5)
pulsed:note(0.5, 0.2, "A4", 0.25)
pulsed:note(0.6, 0.2, "A4", 0.25)
return out
)";
  for (bool block : {false, true}) {
    const std::vector<float> got = render(patch, 6000, block);
    expectFrames(got, [](int k) {
      if ((k >= 800 && k < 1600) || (k >= 2400 && k < 2800)) return 0.5f;
      return k == 4000 || k == 4800 ? 0.25f : 0.0f;
    }, block ? "block" : "per sample");
  }
}

// Note names and MIDI numbers against tests/cli/note_table.py.
TEST_F(CliTest, NoteNamesAndMidiNumbersGiveEqualTemperedPitches) {
  struct Note {
    const char* name;
    int midi;
    double hz;
  };
  const Note notes[] = {
#include "NoteTable.inc"
  };
  std::string script;
  for (const Note& n : notes)
    script += std::string("print(string.format('%.17g %.17g %d', plexa.hz('") + n.name + "'), plexa.hz(" +
              std::to_string(n.midi) + "), plexa.midi('" + n.name + "')))\n";
  const CliResult r = run(script);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> got = lines(r.out);
  ASSERT_EQ(got.size(), std::size(notes)) << r.out;
  for (size_t k = 0; k < got.size(); ++k) {
    double byName = 0, byNumber = 0;
    int midi = -1;
    ASSERT_EQ(std::sscanf(got[k].c_str(), "%lf %lf %d", &byName, &byNumber, &midi), 3) << got[k];
    EXPECT_EQ(midi, notes[k].midi) << notes[k].name;
    EXPECT_NEAR(byName, notes[k].hz, notes[k].hz * 1e-14) << notes[k].name;
    EXPECT_EQ(byName, byNumber) << notes[k].name;
  }
}

struct TimeError {
  const char* name;
  const char* body;     // line 4 of the script, after the set-up
  const char* message;  // expected after "script.lua:4: "
};

// Lines 1 to 3 of every script.
const std::string kTimeSetUp =
    "local out = plexa.new('SyModuleOutFloatArray'); out:init()\n"
    "local src = plexa.new('CliTestSource'); src:init()\n"
    "local function f() end\n";

const TimeError kTimeErrors[] = {
    {"BadNoteName", "plexa.hz('H4')", "plexa.hz: the string \"H4\" is not a note: give a name (a letter A to G"},
    {"NoteWithoutOctave", "plexa.hz('C#')", "plexa.hz: the string \"C#\" is not a note"},
    {"NoteOfAWrongType", "plexa.hz({})", "plexa.hz: a table is not a note"},
    {"NegativeTime", "plexa.at(-1, f)", "plexa.at: the time must be a number of seconds (0 or more), got -1"},
    {"NothingToCall", "plexa.at(1, 3)", "plexa.at: expected a function to call, got 3"},
    {"ZeroPeriod", "plexa.every(0, f)", "plexa.every: the period must be a number of seconds above 0, got 0"},
    {"ZeroTempo", "plexa.tempo(0)", "plexa.tempo: expected beats per minute (a number above 0), got 0"},
    {"FractionalControlPeriod", "plexa.controlperiod(1.5)",
     "plexa.controlperiod: expected a whole number of frames (1 or more), got 1.5"},
    {"RampOfAnUnknownInput", "plexa.ramp({src, 'volume'}, 1, 1)",
     "plexa.input: the CliTestSource has no input 'volume' (its inputs: 0 'value')"},
    {"RampOfAModuleWithoutAnInput", "plexa.ramp(src, 1, 1)",
     "plexa.ramp: name one of the CliTestSource's inputs, as in {module, \"freq\"}"},
    {"RampOfAnUnknownAspect", "plexa.ramp({src, 'value', 'gain'}, 1, 1)",
     "plexa.ramp: an input has a \"reset\" value, a \"level\" and an \"offset\", not \"gain\""},
    {"ExponentialThroughZero", "plexa.ramp({src, 'value'}, 1, 1, 'exp')",
     "plexa.ramp: an exponential move needs both ends on the same side of 0, not 0 to 1"},
    {"UnknownCurve", "plexa.ramp({src, 'value'}, 1, 1, 'cubic')", "plexa.ramp: the curve is \"linear\", \"exp\" or a number"},
    {"CurveBentTooFar", "plexa.envelope{curve = 1000}", "plexa.envelope: the curve is \"linear\", \"exp\" or a number from -100 to 100"},
    {"EnvelopeBoundToNothing", "plexa.envelope{}:on(0)",
     "envelope:on: the envelope moves nothing yet: give plexa.envelope{..., target = input} or call env:bind(input)"},
    {"NoVoices", "plexa.instrument{voices = 0, build = f}", "plexa.instrument: voices must be a whole number from 1 to 4096, got 0"},
    {"VoiceWithoutOutput", "plexa.instrument{build = function() return {} end}",
     "plexa.instrument: the voice's output is a module (its first output), an output port or {module, \"output\"}, got nil"},
    {"NoteOfABadPitch", "plexa.instrument{build = function() return {output = src} end}:note(0, 1, 'X1')",
     "inst:note: the string \"X1\" is not a note"},
    {"ScoreEntryOfNothing", "plexa.score{{0, 'piano'}}",
     "plexa.score: entry 1: the second element is a function or an instrument, got the string \"piano\""},
    {"ModuleWithAnUnknownPort", "plexa.module('CliTestSource', {volume = 1})",
     "plexa.module: the CliTestSource has no input 'volume' (its inputs: 'value')"},
    {"ModuleOfANonModuleClass", "plexa.module('SyInput')", "plexa.module: SyInput is not a module class"},
    {"ChainOfANumber", "plexa.chain(src, 3)", "plexa.chain: argument 2 must be a module, got 3"},
};

void PrintTo(const TimeError& c, std::ostream* os) { *os << c.name; }

class TimeErrorTest : public CliTest, public ::testing::WithParamInterface<TimeError> {};

TEST_P(TimeErrorTest, IsReportedWithFileAndLine) {
  const TimeError& c = GetParam();
  const CliResult r = run(kTimeSetUp + c.body + "\nprint('not reached')\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string where = "script.lua:4: ";
  const size_t at = r.err.find(where);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.substr(at + where.size(), std::string(c.message).size()), c.message) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Scripts, TimeErrorTest, ::testing::ValuesIn(kTimeErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// An error inside an event stops the render: the message with the script's line, the event's time
// and where it was scheduled; status 1; nothing claimed as rendered, the file that was there left
// as it was; every object deleted.
TEST_F(CliTest, AnErrorInsideAnEventStopsTheRender) {
  const std::string patch = write("patch.lua", R"(local out = plexa.new("SyModuleOutFloatArray")
out:init()
local buffer = plexa.floatarray(16)
local function fail()
  error("the drummer fell over")
end
plexa.at(0.25, function() end)
plexa.at(0.5, fail)
return out
)");
  for (bool block : {false, true}) {
    write("out.wav", "an older file");
    std::vector<std::string> args = {"render", patch, "-o", path("out.wav"), "--frames", "8000"};
    if (block) args.push_back("--block");
    const CliResult r = runPlexa(args, {{"PLEXA_OBJECT_REPORT", "1"}});
    std::ifstream in(path("out.wav"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an older file");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("patch.lua:5: the drummer fell over (in the event at 0.5 s, frame 4000, scheduled at "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("patch.lua:8)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("rendered"), std::string::npos) << r.err;
    // "plugin object_counter A -> A, host live objects B -> B"
    unsigned a = 0, a2 = 1;
    size_t b = 0, b2 = 1;
    const size_t at = r.err.find("plexa: objects:");
    ASSERT_NE(at, std::string::npos) << r.err;
    ASSERT_EQ(std::sscanf(r.err.c_str() + at, "plexa: objects: plugin object_counter %u -> %u, host live objects %zu -> %zu",
                          &a, &a2, &b, &b2),
              4)
        << r.err;
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
  }
}

// What an event may not do, each a clear error that stops the render (and never a hang).
TEST_F(CliTest, EventsThatCannotBeAreErrors) {
  struct Case {
    const char* events;
    const char* message;
  };
  const Case cases[] = {
      {"plexa.at(0.5, function() plexa.at(0.25, function() end) end)",
       "plexa.at: 0.25 s is before the render's current time 0.5 s (in the event at 0.5 s, frame 4000"},
      {"plexa.at(0.5, function() plexa.render(out, {file = 'null', frames = 1}) end)",
       "plexa.render: a render cannot start inside an event of another render (in the event at 0.5 s"},
      {"plexa.every(1e-9, function() end)", "plexa.every: the period 1e-09 s is shorter than one frame (0.000125 s at 8000 Hz)"},
      {"local function again(t) plexa.at(t, again) end plexa.at(0.5, again)",
       "plexa.render: more than 100000 events at frame 4000 (0.5 s): does an event schedule itself at its own time?"},
  };
  for (const Case& c : cases) {
    const CliResult r = run(std::string("local out = plexa.new('SyModuleOutFloatArray'); out:init()\n") + c.events +
                            "\nplexa.render(out, {file = 'null', seconds = 1})\n");
    EXPECT_EQ(r.status, 1) << c.events;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.events << "\n" << r.err;
  }
}

TEST_F(CliTest, WithEventsARenderLastsToTheLastOnePlusTheTail) {
  const std::string patch = write("patch.lua", R"(
local out = plexa.new("SyModuleOutFloatArray")
out:init()
plexa.tail(0.5)
plexa.at(0.25, function() end)
plexa.every(0.1, function() end, 0, 1.05)  -- 0, 0.1, ..., 1.0
plexa.every(1, function() end, 1)          -- for ever: only its first time counts
local inst = plexa.instrument{build = function() return {output = plexa.module("CliTestSource")} end}
inst:note(0.5, 0.75, "C4")                 -- ends at 1.25 s
return out
)");
  const CliResult r = runPlexa({"render", patch, "-o", "null"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("rendered 14000 frames (1.750 s at 8000 Hz)"), std::string::npos) << r.err;
  const CliResult given = runPlexa({"render", patch, "-o", "null", "--seconds", "0.5"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_NE(given.err.find("rendered 4000 frames"), std::string::npos) << given.err;

  // The events belong to the render that ran them: a second render starts with none. A score in
  // beats at 120 bpm: a note at beat 2 lasting 1 beat ends at 1.5 s, and the tail is 2 s again.
  const CliResult twice = run(R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local runs = 0
plexa.at(0.5, function() runs = runs + 1 end)
print(plexa.render(out, {file = "null"}).frames, runs)
print(plexa.render(out, {file = "null"}).frames, runs)
local inst = plexa.instrument{build = function() return {output = plexa.module("CliTestSource")} end}
plexa.tempo(120)
plexa.score({{2, inst, 1, "C4"}}, {beats = true})
print(plexa.render(out, {file = "null"}).frames)
)");
  ASSERT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.out, "20000\t1\n80000\t1\n28000\n");
}

// The plugin's own method keeps its contract: a refused wire is nil, and nothing is wired.
TEST_F(CliTest, ARefusedConnectAnswersNil) {
  const CliResult r = run(R"(
local out = plexa.new("SyModuleOutFloatArray"); out:init()
local smp = out:getInputById(0)
local src = plexa.new("CliTestSource"); src:init()
local bare = plexa.new("CliTestSource")
print(smp:connect(src, 1), smp:connect(bare, 0), smp:connect(plexa.floatarray(2), 0), smp:connect(nil, 0))
print(smp:getNumConnections(), smp:connect(src, 0) ~= nil, smp:getNumConnections())
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "nil\tnil\tnil\tnil\n0\ttrue\t1\n");
}

TEST_F(CliTest, ModuleAndChainBuildAPatchInFewerLines) {
  const CliResult r = run(R"(
local a = plexa.module("CliTestSource", {value = 0.25})
local b = plexa.module("CliTestSource")
local c = plexa.module("CliTestSource", {value = b})    -- a module as the value wires it in
local out = plexa.module("SyModuleOutFloatArray")
print(plexa.chain(a, b) == b, plexa.chain(c, out) == out)
print(a:getInputById(0):getResetValue(), b:getInputById(0):getNumConnections(), c:getInputById(0):getNumConnections())
local frames = plexa.floatarray(2)
out:calcStereoFloatArray(frames)
print(frames[0], frames[1])
)");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "true\ttrue\n0.25\t1\t1\n0.25\t0.25\n");
}

}  // namespace
}  // namespace plexa::clitest
