// Settings in units through the host's helpers, and the filters' Hz figures against what the
// filters measure.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// Every Hz figure the filters' pages give (their freq formulas at the rows' values) is where the
// mean response of 256 impulses at 48 kHz, q 0, has fallen 3 dB below its pass band; and
// freq = "100Hz" or "1000Hz" puts the -3 dB point there. tests/cli/cutoffs.lua measures.
TEST_F(CliTest, TheFiltersHzFiguresAreTheirMeasuredMinus3dBPoints) {
  const CliResult r = runPlexa({"run", std::string(PLEXA_SOURCE_DIR) + "/tests/cli/cutoffs.lua"}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  int figures = 0, settings = 0;
  for (const std::string& line : lines(r.out)) {
    char cls[64] = {};
    double value = 0, page = 0, measured = 0, there = 0;
    char setting[16] = {};
    if (std::sscanf(line.c_str(), "%63s %lf %lf %lf %lf", cls, &value, &page, &measured, &there) == 5) {
      ++figures;
      EXPECT_NEAR(there, -3.0, 0.5) << line;
    } else if (std::sscanf(line.c_str(), "%63s %15[0-9Hz] %lf", cls, setting, &there) == 3) {
      ++settings;
      EXPECT_NEAR(there, -3.0, 1.0) << line;
    }
  }
  EXPECT_EQ(figures, 23) << r.out;
  EXPECT_EQ(settings, 6) << r.out;
}

// Values by hand: the biquad's table between its points at 0.3 (802.1 Hz) and 0.4 (1032.4 Hz),
// and at 44.1 kHz 1000 x 48000 / 44100 Hz between 0.4 and 0.5 (1232.0 Hz); an eighth note at 120
// beats per minute 250 ms (a sixteenth at 90, 1/6 s); C4 261.6256 Hz; -6 dB 10^(-6/20).
TEST_F(CliTest, SettingsInUnitsBecomeThePortsNumbers) {
  const CliResult r = run(R"(
plexa.mixrate(48000)
local function value(cls, port, setting, rate)
  if rate then plexa.mixrate(rate) end
  local m = plexa.module(cls, {[port] = setting})
  plexa.mixrate(48000)
  return string.format("%.6f", m:getInputByName(port):getResetValue())
end
print(value("SyModuleFltBiquadRBJ", "freq", "1000Hz"), value("SyModuleFltBiquadRBJ", "freq", "1kHz", 44100))
print(value("SyModuleFltBiquadRBJ", "type", "highpass"), value("SyModuleFltMoog1", "freq", "0.25"))
print(value("SyModuleDlySimple", "millisec", "1/8"), value("SyModuleDlySimple", "millisec", "0.3s"),
      value("SyModuleDlySimple", "millisec", "2 beats"))
print(value("SyModuleOscSinePure", "pitch", "C4"), value("SyModuleOscSinePure", "volume", "-6dB"))
plexa.tempo(90)
print(value("SyModuleDlySimple", "millisec", "1/4"))
local env = plexa.envelope{attack = "10ms", decay = "1/16", sustain = 0.5, release = "1.5s"}
print(env.attack, env.decay, env.release)
-- An envelope's peak in units, through its target's table once it has one.
local f = plexa.module("SyModuleFltBiquadRBJ")
local out = plexa.module("SyModuleOutFloatArray", {smp = f})
local sweep = plexa.envelope{attack = 0, decay = 1, sustain = 1, peak = "1000Hz", target = {f, "freq"}}
sweep:on(0)
plexa.render(out, {file = "null", frames = 1})
print(string.format("%.6f", f:getInputByName("freq"):getResetValue()))
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0.385931\t0.428074\n1.000000\t0.250000\n250.000000\t300.000000\t1000.000000\n"
            "261.625580\t0.501187\n666.666687\n0.01\t0.16666666666667\t1.5\n0.385931\n");
}

TEST_F(CliTest, ASettingInUnitsThatIsNoneFailsClearly) {
  struct Case {
    const char* cls;
    const char* port;
    const char* setting;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"SyModuleFltBiquadRBJ", "freq", "3 parsecs", "unknown unit 'parsecs'"},
      {"SyModuleFltBiquadRBJ", "freq", "2s", "'freq' of the SyModuleFltBiquadRBJ takes no time (its unit: 0 .. 1)"},
      {"SyModuleFltBiquadRBJ", "freq", "5kHz", "\"5kHz\" is beyond what it reaches at a mix rate of 48000 Hz (1.5 .. 1602.2 Hz)"},
      {"SyModuleFltBiquadRBJ", "type", "hipass", "\"hipass\" is none of its named values (lowpass, highpass"},
      {"SyModuleFltBiquadRBJ", "q", "-6dB", "takes no decibels"},
      {"SyModuleOscSinePure", "pitch", "H4", "no number with a unit"},
      {"SyModuleDlySimple", "millisec", "1/0", "no note value"},
  };
  std::string script = "plexa.mixrate(48000)\n";
  for (const Case& c : cases)
    script += std::string("print(select(2, pcall(plexa.module, '") + c.cls + "', {" + c.port + " = '" + c.setting +
              "'})))\n";
  script += "local f = plexa.module('SyModuleFltBiquadRBJ')\n"
            "print(select(2, pcall(plexa.ramp, {f, 'freq'}, '30kHz', 1)))\n"
            "print(select(2, pcall(plexa.ramp, {f, 'freq'}, '1000Hz', 'soon')))\n";
  const CliResult r = run(script, {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), cases.size() + 2) << r.out;
  for (size_t k = 0; k < cases.size(); ++k) {
    EXPECT_NE(l[k].find("plexa.module: "), std::string::npos) << l[k];
    EXPECT_NE(l[k].find(cases[k].message), std::string::npos) << l[k];
  }
  EXPECT_NE(l[cases.size()].find("plexa.ramp: 'freq' of the SyModuleFltBiquadRBJ: \"30kHz\" is beyond"), std::string::npos)
      << r.out;
  EXPECT_NE(l[cases.size() + 1].find("plexa.ramp: the duration: \"soon\""), std::string::npos) << r.out;
}

// plexa plot --set takes a setting in units and a named value; a wrong one is named.
TEST_F(CliTest, PlotSetTakesUnitsAndNamedValues) {
  const CliResult ok = runPlexa({"plot", "SyModuleFltBiquadRBJ", "--set", "freq=1000Hz", "--set", "type=highpass",
                                 "-o", path("hp.png")},
                                kRealPlugin);
  EXPECT_EQ(ok.status, 0) << ok.err;
  const CliResult bad = runPlexa({"plot", "SyModuleFltBiquadRBJ", "--set", "type=hipass", "-o", path("x.png")},
                                 kRealPlugin);
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("\"hipass\" is none of its named values"), std::string::npos) << bad.err;
}

// Every input of every module class says what the module does outside its range; and where it
// says the module clamps, a value beyond the limit renders the very bits of the limit itself
// (clamps applied after the jitter excepted: the jitter moves a value before it is held).
TEST_F(CliTest, EveryInputSaysWhatHappensOutsideItsRangeAndTheClampsHold) {
  const CliResult r = run(R"(
plexa.mixrate(48000)
local problems, checked = {}, 0
local function render(cls, port, v)
  plexa.seed(7)
  local m = plexa.module(cls, {[port] = v})
  if m:getNumOutputs() == 0 then return nil end
  local out = plexa.module("SyModuleOutFloatArray", {smp = m})
  out:setLevel(1)
  local frames = plexa.floatarray(2 * 2048)
  out:calcStereoFloatArray(frames)
  local values = {}
  for k = 0, 2 * 2048 - 1 do values[k + 1] = frames[k] end
  plexa.delete(frames)
  return values
end
for _, cls in ipairs(plexa.classes()) do
  local n = plexa._classnotes(cls)
  if n then
    for _, p in ipairs(n.inputs) do
      if not p.outside then problems[#problems + 1] = cls .. "." .. p.name .. " says nothing" end
      for _, v in ipairs({p.max + 1000, p.min - 1000}) do
        local becomes, how, note = plexa._portoutside(cls, p.name, v, 48000)
        if becomes and (how == "clamps" or how == "replaces") and not (note and note:find("jitter")) and cls ~= "SyModuleOutFloatArray" then
          local a, b = render(cls, p.name, v), render(cls, p.name, becomes)
          if a then
            checked = checked + 1
            for k = 1, #a do
              if a[k] ~= b[k] then
                problems[#problems + 1] = string.format("%s.%s = %g differs from %g at sample %d", cls, p.name, v, becomes, k)
                break
              end
            end
          end
        end
      end
    end
  end
end
print(#problems == 0 and "agreed" or table.concat(problems, "\n"))
print(checked >= 40)
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "agreed\ntrue\n");
}

// A setting the module clamps is warned of once, with the port, the value and what it becomes; a
// value it takes as it is (a sine's pitch beyond its range, its volume of 5) passes in silence.
TEST_F(CliTest, ASettingTheModuleClampsIsWarnedOfOnce) {
  const CliResult r = run(R"(
plexa.mixrate(48000)
plexa.module("SyModuleDlySimple", {millisec = 1500})
plexa.module("SyModuleDlySimple", {millisec = 1500})
plexa.module("SyModuleOscSinePure", {pitch = 8000, volume = 5})
local vca = plexa.module("SyModuleVCA")
plexa.ramp({vca, "gain"}, 20, 1)
plexa.module("SyModuleFltBiquadRBJ", {freq = 1.5})
plexa.mixrate(44100)
plexa.module("SyModuleDlySimple", {millisec = 1050})
plexa.module("SyModuleDlySimple", {millisec = "1.2s"})
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "plexa: warning: 'millisec' = 1500 on the SyModuleDlySimple: the module clamps it to 1000 (one sample to "
            "the ring of 48000 samples; with sync, the time it scales to)\n"
            "plexa: warning: 'gain' = 20 on the SyModuleVCA: the module clamps it to 16\n"
            "plexa: warning: 'freq' = 1.5 on the SyModuleFltBiquadRBJ: the module clamps it to 1 (after the jitter)\n"
            "plexa: warning: 'millisec' = 1200 on the SyModuleDlySimple: the module clamps it to 1088.44 (one sample to "
            "the ring of 48000 samples; with sync, the time it scales to)\n");
}

// A class page says of each input what happens outside its range.
TEST_F(CliTest, DescribeSaysWhatHappensOutsideARange) {
  const CliResult r = runPlexa({"describe", "SyModuleEQ3"}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("range 5 .. 2000; outside 20 .. 1000: clamped"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("range 0 .. 4; beyond its range: taken as it is"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace plexa::clitest
