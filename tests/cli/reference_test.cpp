// What the plugin says of its classes (their notes: what ports mean, their units, named values,
// formulas, the settings after init) against the plugin itself: every port of every module class
// has its note with a meaning and a unit, the notes list the ports init declares, in order, and
// the settings a saved patch leaves out as defaults are what a fresh module holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// Runs given this environment see the real plugin's classes; runs without it see the test plugin's
// CliTest classes.
const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

TEST_F(CliTest, EveryPortOfEveryModuleSaysWhatItMeans) {
  const CliResult r = run(R"(
local reference = plexa._portreference
local problems, checked = {}, 0
local function problem(...) problems[#problems + 1] = string.format(...) end
local modules = {}
for _, name in ipairs(plexa.classes()) do
  local d = plexa.describe(name)
  if d.inputs ~= nil and (#d.inputs > 0 or #d.outputs > 0) then
    modules[name] = true
    local entry = reference[name]
    if entry == nil or entry.summary == nil then
      problem("%s has no notes or no summary", name)
    else
      for _, side in ipairs({"inputs", "outputs"}) do
        local mine, theirs = entry[side], d[side]
        if #mine ~= #theirs then problem("%s: %d %s in the notes, %d declared", name, #mine, side, #theirs) end
        for i = 1, math.min(#mine, #theirs) do
          local m, t = mine[i], theirs[i]
          if m.name ~= t.name then problem("%s %s %d: %s in the notes, %s declared", name, side, i - 1, m.name, t.name) end
          if type(m.meaning) ~= "string" or m.meaning == "" or m.unit == nil then problem("%s %s: no meaning or unit", name, m.name) end
          checked = checked + 1
        end
      end
    end
  end
end
-- The settings a fresh module has after init, through its getters.
for name in pairs(modules) do
  local m = plexa.new(name)
  m:init()
  for _, cls in ipairs(plexa.describe(name).ancestry) do
    local lists = (reference[cls] or {}).lists or {}
    for setting, value in pairs((reference[cls] or {}).settings or {}) do
      local getter = setting:match("^ui") and ("uiGet" .. setting:sub(3)) or ("get" .. setting)
      -- A list setting: every entry, by its index.
      for i = 0, (lists[setting] or 1) - 1 do
        local got = lists[setting] and m[getter](m, i) or m[getter](m)
        if got ~= value then problem("%s.%s is %s after init, the notes say %s", name, getter, tostring(got), tostring(value)) end
      end
    end
  end
  plexa.delete(m)
end
table.sort(problems)
print(#problems == 0 and "agreed" or table.concat(problems, "\n"))
print(checked > 100)
)",
                          {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "agreed\ntrue\n");
}

// The formulas from a port's value to its quantity, as a host evaluates them (the numbers from
// port_tables.py and by hand): the biquad's and the ladder's -3 dB points (between two of them,
// and scaled by the rate), the 303's at rest (the same at every rate) and its linear decay time; a port whose unit is already physical has no formula.
TEST_F(CliTest, APortsFormulaGivesItsQuantity) {
  struct Case {
    const char* cls;
    const char* port;
    double value, rate, expected;
    const char* unit;
  };
  const std::vector<Case> cases = {
      {"SyModuleFltBiquadRBJ", "freq", 0.1, 48000, 278.3, "Hz"},
      {"SyModuleFltBiquadRBJ", "freq", 0.0001, 48000, 1.5, "Hz"},
      {"SyModuleFltBiquadRBJ", "freq", 0.55, 44100, (1232.0 + 1394.5) / 2 * 44100 / 48000, "Hz"},
      {"SyModuleFltMoog1", "freq", 0.1, 48000, 1221.0, "Hz"},
      {"SyModuleFltMoog1", "freq", 0.125, 48000, (1221.0 + 1955.7) / 2, "Hz"},
      {"SyModuleFltMoog1", "freq", 0.125, 96000, 1221.0 + 1955.7, "Hz"},
      {"SyModuleFltMoog1", "freq", 1.5, 48000, 24000.0, "Hz"},
      {"SyModuleFlt303", "freq", 0.1, 48000, 78.2, "Hz"},
      {"SyModuleFlt303", "freq", 0.05, 8000, (57.4 + 78.2) / 2, "Hz"},
      {"SyModuleFlt303", "envdecay", 0.1, 48000, 0.43, "s"},
  };
  std::string script;
  for (const Case& c : cases)
    script += "print(string.format('%.12g %s', plexa._portunit('" + std::string(c.cls) + "', '" + c.port + "', " +
              std::to_string(c.value) + ", " + std::to_string(c.rate) + ")))\n";
  script += "print(plexa._portunit('SyModuleOscSinePure', 'pitch', 440, 48000))\n";
  const CliResult r = run(script, {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto l = lines(r.out);
  ASSERT_EQ(l.size(), cases.size() + 1) << r.out;
  for (size_t k = 0; k < cases.size(); ++k) {
    double got = 0;
    char unit[8] = {};
    ASSERT_EQ(std::sscanf(l[k].c_str(), "%lf %7s", &got, unit), 2) << l[k];
    EXPECT_NEAR(got, cases[k].expected, 1e-9 * cases[k].expected) << cases[k].cls << "." << cases[k].port;
    EXPECT_STREQ(unit, cases[k].unit) << cases[k].cls << "." << cases[k].port;
  }
  EXPECT_EQ(l.back(), "nil");
}

// The pages a musician reads: the ladder's cutoff in Hz at 48 kHz (numbers from port_tables.py),
// the biquad's seven types by name, and the named values a script uses.
TEST_F(CliTest, DescribeSaysWhatPortsMeanAndNamesTheirValues) {
  struct Case {
    const char* cls;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {"SyModuleFltMoog1",
       {"input  'freq'     cutoff", "0.1       1221 Hz", "0.5      10275 Hz", "plexa.choices.SyModuleFltMoog1.type"}},
      {"SyModuleFlt303", {"0.1         78 Hz", "1         1356 Hz", "2.3 x envdecay + 0.2 seconds"}},
      {"SyModuleFltBiquadRBJ",
       {"0 low-pass", "1 high-pass", "2 band-pass", "3 notch", "4 peaking equaliser", "5 low shelf", "6 high shelf",
        "0.1        278 Hz", "lowpass = 0, highpass = 1, bandpass = 2, notch = 3, peak = 4, lowshelf = 5, highshelf = 6"}},
      {"SyModuleDlySimple", {"input  'millisec' delay time", "[ms]"}},
      {"SyModuleOscSinePure", {"[Hz]", "radians"}},
      {"SyModuleDRCCompressor", {"output 'gain'"}},
  };
  for (const Case& c : cases) {
    const CliResult r = runPlexa({"describe", c.cls}, kRealPlugin);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& part : c.parts) EXPECT_NE(r.out.find(part), std::string::npos) << c.cls << ": " << part << "\n" << r.out;
  }

  const CliResult choices = run(R"(
local biquad = plexa.choices.SyModuleFltBiquadRBJ
print(biquad.type.lowpass, biquad.type.highshelf, plexa.choices.SyModuleFltMoog1.type.highpass)
local info = plexa.describe("SyModuleFltBiquadRBJ")
print(info.inputs[4].name, info.inputs[4].unit, info.inputs[2].choices.notch)
print(pcall(function() return biquad.type.hipass end))
)",
                                {}, kRealPlugin);
  ASSERT_EQ(choices.status, 0) << choices.err;
  const auto l = lines(choices.out);
  ASSERT_EQ(l.size(), 3u) << choices.out;
  EXPECT_EQ(l[0], "0\t6\t1");
  EXPECT_EQ(l[1], "freq\t0 .. 1\t3");
  EXPECT_NE(l[2].find("script.lua:6: plexa.choices.SyModuleFltBiquadRBJ.type has no 'hipass' (it has: bandpass, "
                      "highpass, highshelf, lowpass, lowshelf, notch, peak)"),
            std::string::npos)
      << l[2];
}

}  // namespace
}  // namespace plexa::clitest
