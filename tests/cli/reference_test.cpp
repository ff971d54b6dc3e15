// The port reference (what ports mean, their units, named values) against the plugin itself: every
// module class has its table, every table belongs to a class, and each port agrees in name, order,
// mode, range, reset value and channels with what the plugin declares; the settings a saved patch
// leaves out as defaults are what a fresh module holds.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

// Runs given this environment see the real plugin's classes; runs without it see the test plugin's
// CliTest classes.
const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// Checks both directions: a plugin class with ports needs a reference entry, and a reference entry
// with ports needs such a class. Entries without ports are let through, since a base class may be
// listed just for its settings. Differences are collected instead of stopping at the first, then
// sorted because Lua's pairs has no fixed order, so a failure prints the same full list each time.
TEST_F(CliTest, ThePortReferenceAgreesWithThePluginsPorts) {
  // f32 rounds the reference's range and reset values to 32 bits before comparing: a Lua 0.1 is a
  // double and would differ from the plugin's float, 0.10000000149011612. Settings are compared as
  // written, without that rounding. Their getter name is derived from the setting's: one starting
  // with "ui" becomes "uiGet" plus the rest, any other gets "get" in front. Walking the ancestry
  // checks a base class's settings on each module derived from it.
  const CliResult r = run(R"(
local reference = plexa._portreference
local function f32(x) return string.unpack("f", string.pack("f", x)) end
local problems, checked = {}, 0
local function problem(...) problems[#problems + 1] = string.format(...) end
local modules = {}
for _, name in ipairs(plexa.classes()) do
  local d = plexa.describe(name)
  if d.inputs ~= nil and (#d.inputs > 0 or #d.outputs > 0) then
    modules[name] = true
    local entry = reference[name]
    if entry == nil then
      problem("%s has no port reference", name)
    else
      for _, side in ipairs({"inputs", "outputs"}) do
        local mine, theirs = entry[side], d[side]
        if #mine ~= #theirs then problem("%s: %d %s in the reference, %d in the plugin", name, #mine, side, #theirs) end
        for i = 1, math.min(#mine, #theirs) do
          local m, t = mine[i], theirs[i]
          local want = side == "inputs" and {m[1], m[2], f32(m[3]), f32(m[4]), f32(m[5]), m.channels or 1}
                                        or {m[1], m[2], m.channels or 1}
          local got = side == "inputs" and {t.name, t.mode, t.min, t.max, t.reset, t.channels}
                                       or {t.name, t.mode, t.channels}
          for k = 1, #want do
            if want[k] ~= got[k] then
              problem("%s %s %d: %s in the reference, %s in the plugin", name, side, i - 1, tostring(want[k]), tostring(got[k]))
            end
          end
          local meaning = side == "inputs" and m[6] or m[3]
          if type(meaning) ~= "string" or meaning == "" or m.unit == nil then problem("%s %s: no meaning or unit", name, m[1]) end
          checked = checked + 1
        end
      end
    end
  end
end
for name, entry in pairs(reference) do
  if not modules[name] and (#entry.inputs > 0 or #entry.outputs > 0) then problem("%s is in the reference but not a module of the plugin", name) end
end
-- The settings a fresh module has after init, through its getters.
for name in pairs(modules) do
  local m = plexa.new(name)
  m:init()
  for _, cls in ipairs(plexa.describe(name).ancestry) do
    for setting, value in pairs((reference[cls] or {}).settings or {}) do
      local getter = setting:match("^ui") and ("uiGet" .. setting:sub(3)) or ("get" .. setting)
      local got = m[getter](m)
      if got ~= value then problem("%s.%s is %s after init, the reference says %s", name, getter, tostring(got), tostring(value)) end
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
  // The second line guards against an empty pass: the problem list would also be empty if no ports
  // had been compared, so more than 100 port pairs must have been checked.
  EXPECT_EQ(r.out, "agreed\ntrue\n");
}

// The pages a musician reads: the ladder's cutoff in Hz at 48 kHz (numbers from port_tables.py),
// the biquad's seven types by name, and the named values a script uses.
TEST_F(CliTest, DescribeSaysWhatPortsMeanAndNamesTheirValues) {
  // The parts are fragments that may stand anywhere in the page, in any order. Their inner spacing
  // is matched too, so a change of column width in the tables breaks them.
  struct Case {
    const char* cls;
    std::vector<std::string> parts;
  };
  const std::vector<Case> cases = {
      {"SyModuleFltMoog1",
       {"input  'freq'     cutoff", "0.1     1377 Hz  (1070)", "0.5    12113 Hz  (8602)", "plexa.choices.SyModuleFltMoog1.type"}},
      {"SyModuleFlt303", {"0.1       52 Hz    608 Hz", "1       1165 Hz  13548 Hz", "2.3 x envdecay + 0.2 seconds"}},
      {"SyModuleFltBiquadRBJ",
       {"0 low-pass", "1 high-pass", "2 band-pass", "3 notch", "4 peaking equaliser", "5 low shelf", "6 high shelf",
        "0.1      1200", "lowpass = 0, highpass = 1, bandpass = 2, notch = 3, peak = 4, lowshelf = 5, highshelf = 6"}},
      {"SyModuleDlySimple", {"input  'millisec' delay time", "[ms]"}},
      {"SyModuleOscSinePure", {"[Hz]", "radians"}},
      {"SyModuleDRCCompressor", {"output 'gain'"}},
  };
  for (const Case& c : cases) {
    const CliResult r = runPlexa({"describe", c.cls}, kRealPlugin);
    ASSERT_EQ(r.status, 0) << r.err;
    // EXPECT keeps going after a missing part, so one run lists all the parts a page lacks.
    for (const std::string& part : c.parts) EXPECT_NE(r.out.find(part), std::string::npos) << c.cls << ": " << part << "\n" << r.out;
  }

  // Lua counts from 1, so inputs[4] is the fourth input, freq, and inputs[2] is the one carrying
  // the type choices. The misspelt name is read inside pcall, which turns the error into a printed
  // false and message and lets the script end with status 0.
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
  // The lines are indexed below, so a wrong count has to stop the test here.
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
