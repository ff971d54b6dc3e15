// A fresh band-limited saw's integrator starts from 0 at the cycle start, which puts the whole
// wave about half its span low until the integrator's leak settles it: the plugin's start, kept
// for a saw made on its own. An instrument starts its voices' saws half a cycle in, where the
// settled wave passes 0, so a note at time 0 does not thump; a saw restarted by sync keeps its
// cycle start.
//
// The expected figures come from the saw's evaluation rules computed in double precision (a
// short Python model): at 44100 Hz, pitch 441 (a cycle of exactly 100 samples), volume 0.5, the
// first four cycles average -0.3125 from the cycle start and -0.0001 from half a cycle in, where
// they stay within 0.0001 of the settled wave a second later; from the cycle start they stray
// from it by up to 0.353.
#include <gtest/gtest.h>

#include <cstdio>

#include "CliRunner.h"

namespace plexa::clitest {
namespace {

const Env kRealPlugin = {{"PLEXA_PLUGIN", ""}};

// Prints, per sample and in blocks, the mean of the first 4 cycles and their largest distance from
// a settled cycle a second in: for a saw on its own, a voice's saw, and a voice's saw wired to sync.
const std::string kSawStart = R"(
plexa.mixrate(44100)
local function saw(sync)
  local s = plexa.module("SyModuleOscSawDSFBLIT", {pitch = 441, volume = 0.5})
  if sync then plexa.connect(sync, 0, s, "sync") end
  return s
end
local function stats(frames)
  local sum, far = 0, 0
  for k = 0, 399 do
    sum = sum + frames[k]
    far = math.max(far, math.abs(frames[k] - frames[44000 + k % 100]))
  end
  return string.format("%.4f %.4f", sum / 400, far)
end
local function render(source, block)
  local out = plexa.module("SyModuleOutFloatArray")
  plexa.connect(source, 0, out, "smp")
  out:setEnableBlockMode(block and 1 or 0)
  local frames, at = {}, 0
  local part = plexa.floatarray(2 * 4096)
  while at < 44100 do
    out:calcStereoFloatArray(part)
    for f = 0, 4095 do frames[at + f] = part[2 * f] end
    at = at + 4096
  end
  return frames
end
local function voiceOf(source)
  return plexa.instrument{voices = 1, build = function() return {output = source} end}
end
for _, block in ipairs({false, true}) do
  local alone = saw()
  local voice = saw()
  voiceOf(voice)
  local synced = saw(plexa.module("SyModuleVCA"))  -- a sync wire that stays at 0
  voiceOf(synced)
  print(stats(render(alone, block)), stats(render(voice, block)), stats(render(synced, block)))
end
)";

TEST_F(CliTest, AnInstrumentStartsItsSawsSettledWhereASawAloneKeepsItsStart) {
  const CliResult r = run(kSawStart, {}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = lines(r.out);
  ASSERT_EQ(rows.size(), 2u) << r.out;
  for (const std::string& row : rows) {
    double aloneMean, aloneFar, voiceMean, voiceFar, syncedMean, syncedFar;
    ASSERT_EQ(std::sscanf(row.c_str(), "%lf %lf %lf %lf %lf %lf", &aloneMean, &aloneFar, &voiceMean, &voiceFar,
                          &syncedMean, &syncedFar), 6)
        << row;
    EXPECT_NEAR(aloneMean, -0.3125, 0.001) << row;
    EXPECT_NEAR(aloneFar, 0.353, 0.002) << row;
    EXPECT_NEAR(voiceMean, 0.0, 0.001) << row;
    EXPECT_LT(voiceFar, 0.001) << row;
    EXPECT_NEAR(syncedMean, -0.3125, 0.001) << row;  // sync restarts at the cycle start: left alone
  }
}

// The class page says where the thump comes from and what instruments do about it.
TEST_F(CliTest, TheSawsPageTellsOfItsStart) {
  const CliResult r = runPlexa({"describe", "SyModuleOscSawDSFBLIT"}, kRealPlugin);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("its leaky integrator starts from 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Started half a cycle in (phase input 0.5)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace plexa::clitest
