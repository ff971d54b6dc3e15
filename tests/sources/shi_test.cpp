// The smoothed sample-and-hold: its glides between random targets, the limits in either order,
// stepped values at tiny durations, the glide lengths at 8000 Hz and lengths beyond 32 bits.
//
// Expected values come from shi_model.py beside this file (in ShiReference.inc), a python3
// model written from the module's description (the shared source from state 1, 32-bit rounding
// where the description rounds); each test runs in its own process, so the shared source starts
// at its first draw.
#include <algorithm>
#include <cmath>
#include <limits>

#include "SourceFixture.h"
#include "sources/SyModuleOscSHI.h"
#include "ShiReference.inc"

namespace {

using SHI = SyModuleOscSHI;

class ShiTest : public SourceFixture {
 protected:
  SHI* shi(float minamp, float maxamp, float minspd, float maxspd) {
    SHI* m = make<SHI>();
    set(m, "minamp", minamp);
    set(m, "maxamp", maxamp);
    set(m, "minspd", minspd);
    set(m, "maxspd", maxspd);
    return m;
  }
};

// The reset value 0 of the target is clamped to 0.5 before the first glide, and every new target
// lies in [0.5, 0.5].
TEST_F(ShiTest, EqualLimitsGiveTheirValueFromTheFirstStep) {
  SHI* m = shi(0.5f, 0.5f, 1.0f, 2.0f);
  for (int k = 0; k < 2000; ++k) ASSERT_EQ(step(m), 0.5f) << k;
}

// Durations of 0.000001 ms make N = 0, hence 1: every step starts a glide and outputs the previous
// glide's target, drawn one step before (model: 0, then the targets from draws 41, 6334, 19169,
// 11478, 26962).
TEST_F(ShiTest, TinyDurationsGiveSteppedValuesOneStepLate) {
  SHI* m = shi(-1.0f, 1.0f, 0.000001f, 0.000001f);
  float drawn = 0.0f;
  for (size_t k = 0; k < std::size(kShiStepped); ++k) {
    EXPECT_EQ(step(m), kShiStepped[k]) << k;
    EXPECT_EQ(m->kernel.t, 0.0f);
    EXPECT_EQ(m->kernel.prev, drawn);
    drawn = m->kernel.next;
  }
}

struct Limits {
  const char* name;
  float minamp, maxamp, minspd, maxspd;
};
void PrintTo(const Limits& c, std::ostream* os) { *os << c.name; }

class ShiOrderTest : public ShiTest, public ::testing::WithParamInterface<Limits> {};

// Both orders of both pairs play the same glides: the first from 0 towards -0.99749... over
// N = 454 steps (d = 56.795... ms), which the float sum of dt = 1/454 completes one step later.
TEST_P(ShiOrderTest, LimitsMayComeInEitherOrder) {
  const Limits l = GetParam();
  SHI* m = shi(l.minamp, l.maxamp, l.minspd, l.maxspd);
  std::vector<float> out;
  std::vector<int> starts;  // t is 0 right after a glide starts
  for (int k = 0; k < 3000; ++k) {
    out.push_back(step(m));
    if (m->kernel.t == 0.0f) starts.push_back(k);
  }
  for (const ShiPick& p : kShiGlidePicks) EXPECT_EQ(out[size_t(p.step)], p.value) << p.step;
  EXPECT_EQ(starts, std::vector<int>(std::begin(kShiGlideStarts), std::end(kShiGlideStarts)));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ShiOrderTest,
    ::testing::Values(Limits{"Ascending", -1.0f, 1.0f, 1.0f, 100.0f},
                      Limits{"Descending", 1.0f, -1.0f, 100.0f, 1.0f},
                      Limits{"AmplitudesDescending", 1.0f, -1.0f, 1.0f, 100.0f},
                      Limits{"DurationsDescending", -1.0f, 1.0f, 100.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Block evaluation holds the four limits for each block and steps the glide frame by frame: the
// same samples, whatever the block sizes.
TEST_F(ShiTest, BlockEvaluationPlaysTheSameGlides) {
  SHI* m = shi(-1.0f, 1.0f, 1.0f, 100.0f);
  const std::vector<float> out = renderBlocks(m, 1001, 333);
  for (const ShiPick& p : kShiGlidePicks) EXPECT_EQ(out[size_t(p.step)], p.value) << p.step;
}

// At 8000 Hz, 1 ... 100 ms are N = 8 ... 800 steps; the float sum of dt may need one step more.
// Over 300 uniform durations the shortest falls below 40 steps and the longest above 760 unless
// 300 draws all miss a band of 1/25 of the range: about e^-12.
TEST_F(ShiTest, GlidesLastEightToEightHundredStepsAt8000Hz) {
  SHI* m = shi(-1.0f, 1.0f, 1.0f, 100.0f);
  std::vector<int> starts;
  for (int k = 0; starts.size() < 301; ++k) {
    step(m);
    if (m->kernel.t == 0.0f) starts.push_back(k);
  }
  std::vector<int> lengths;
  for (size_t g = 1; g < starts.size(); ++g) lengths.push_back(starts[g] - starts[g - 1]);
  const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
  EXPECT_GE(*shortest, 8);
  EXPECT_LE(*longest, 801);
  EXPECT_LT(*shortest, 40);
  EXPECT_GT(*longest, 760);
}

struct DurationCase {
  const char* name;
  float duration;  // ms, both limits
  float dt;
};
void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class ShiDurationTest : public ShiTest, public ::testing::WithParamInterface<DurationCase> {};

// d x R / 1000 beyond 32 bits saturates: 1e9 ms gives N = 2^31 - 1 and dt = float(1 / N) = 2^-31;
// -1e9 ms saturates to the lowest integer and NaN gives 0, both then N = 1.
TEST_P(ShiDurationTest, GlideLengthsBeyond32BitsSaturate) {
  const DurationCase c = GetParam();
  SHI* m = shi(-1.0f, 1.0f, c.duration, c.duration);
  step(m);
  EXPECT_EQ(m->kernel.dt, c.dt);
  step(m);
  EXPECT_EQ(m->kernel.t, c.dt == 1.0f ? 0.0f : c.dt);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, ShiDurationTest,
    ::testing::Values(DurationCase{"Huge", 1e9f, 4.656612873077393e-10f},
                      DurationCase{"HugeNegative", -1e9f, 1.0f},
                      DurationCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// dt = steps / N: a call standing for 4 samples moves four times as far along the glide.
TEST_F(ShiTest, TheStepCountScalesTheGlideSpeed) {
  SHI* m = shi(-1.0f, 1.0f, 1.0f, 1.0f);  // N = 8
  step(m, 4);
  EXPECT_EQ(m->kernel.dt, 0.5f);
  step(m, 4);
  EXPECT_EQ(m->kernel.t, 0.5f);
  step(m, 4);
  EXPECT_EQ(m->kernel.t, 0.0f);  // 1.0 reached: the next glide
}

}  // namespace
