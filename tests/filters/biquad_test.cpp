// The jittered biquad: its seven responses to the bit, the coefficients of its type, frequency
// and bandwidth limits, the runaway guard, and its per-channel history.
#include <cmath>
#include <iterator>

#include "FilterTest.h"
#include "filters/SyModuleFltBiquadRBJ.h"

namespace {

#include "FilterReference.inc"

constexpr int kN = int(std::size(kInput));

class BiquadTest : public FilterTest {
 protected:
  // A filter with the reference settings and its smp driven by kInput.
  SyModuleFltBiquadRBJ* reference(int type) {
    auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
    set(m, "type", float(type));
    set(m, "dbgain", 9.0f);
    set(m, "freq", 0.3f);
    set(m, "q", 0.4f);
    referenceOutput(m);
    drive(m, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
    return m;
  }
};

TEST_F(BiquadTest, TheSevenResponsesMatchTheReferenceSampleBySample) {
  // The table was made with the random source replayed from its start: this process has drawn
  // nothing before, and each filter draws twice per sample in turn.
  for (int type = 0; type < 7; ++type) {
    SyModuleFltBiquadRBJ* m = reference(type);
    expectSame(run(m, kN), kBiquadRuns[type], kN, "per sample");
  }
}

TEST_F(BiquadTest, BlockEvaluationGivesTheSameSamples) {
  for (int type = 0; type < 7; ++type) {
    SyModuleFltBiquadRBJ* m = reference(type);
    expectSame(renderBlocks(m, kN, kN), kBiquadRuns[type], kN, "block");
  }
}

TEST_F(BiquadTest, TypeFrequencyAndBandwidthGiveTheseCoefficients) {
  // Covers the type's truncation and clamp (2.9 band-pass, -1 low-pass, 9 high shelf), both
  // limits of the jittered frequency and bandwidth, and the mix rate's part.
  for (const BiquadCase& c : kBiquadCases) {
    auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
    m->setMixRate(c.mixRate);
    set(m, "type", c.type);
    set(m, "dbgain", c.dbgain);
    set(m, "freq", c.freq);
    set(m, "q", c.q);
    step(m);
    const float got[5] = {m->kernel.c0, m->kernel.c1, m->kernel.c2, m->kernel.c3, m->kernel.c4};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(got[i], c.c[i]) << "type " << c.type << " freq " << c.freq << " q " << c.q << " c"
                                << i;
  }
}

TEST_F(BiquadTest, TheJitterOnlyLowersTheCutoff) {
  // freq 1 at 8000 Hz: 2000 Hz lowered by at most 15 %; cs = cos(2 pi F / R) tells F back.
  auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  for (int k = 0; k < 500; ++k) {
    step(m);
    // Low-pass: c1 / c0 = 2 exactly, and c3 = -2 cs / a0 with a0 = 1 + alpha; use b1 = 1 - cs
    // through c1 / c3 = (1 - cs) / (-2 cs).
    const double ratio = double(m->kernel.c1) / double(m->kernel.c3);
    const double cs = 1.0 / (1.0 - 2.0 * ratio);
    const double hz = std::acos(cs) * 8000.0 / (2.0 * 3.141592653589793);
    EXPECT_EQ(m->kernel.c1, 2.0f * m->kernel.c0);
    EXPECT_GE(hz, 1699.0) << k;
    EXPECT_LE(hz, 2000.5) << k;
  }
}

TEST_F(BiquadTest, PeakingAtZeroGainPassesTheSignalUnchanged) {
  // A = 1 makes numerator and denominator equal whatever the jitter (checked in python3 with
  // the same emulation as FilterReference.inc: the output equals kInput sample for sample).
  auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  set(m, "type", 4.0f);
  set(m, "dbgain", 0.0f);
  set(m, "freq", 0.3f);
  set(m, "q", 0.5f);
  drive(m, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
  expectSame(run(m, kN), kInput, kN, "peaking at 0 dB");
}

TEST_F(BiquadTest, ARunawayOutputLeavesAsSilenceAndEntersTheHistoryAsZero) {
  // 100 passes the default clamp mode; through the low-pass the output heads for 100.
  auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  set(m, "freq", 0.2f);
  set(m, "smp", 100.0f);
  int zeros = 0;
  for (int k = 0; k < 2000; ++k) {
    const float y = step(m);
    EXPECT_LE(std::fabs(y), 10.0f) << k;
    EXPECT_LE(std::fabs(m->kernel.history[0].y1), 10.0f) << k;
    if (y == 0.0f) {
      EXPECT_EQ(m->kernel.history[0].y1, 0.0f) << k;
      ++zeros;
    }
  }
  EXPECT_GT(zeros, 100);
  EXPECT_LT(zeros, 2000);
}

TEST_F(BiquadTest, TwoChannelsShareTheStepsCoefficientsAndKeepTheirOwnHistory) {
  auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  set(m, "freq", 0.4f);
  set(m, "q", 0.6f);
  m->inputs[0]->setNumChannels(2);
  std::vector<float> got;
  for (int k = 0; k < kN; ++k) {
    stepStereo(m, kInput[k], kInput2[k]);
    got.push_back(m->outputs[0]->value[0]);
    got.push_back(m->outputs[0]->value[1]);
  }
  expectSame(got, kBiquadStereo, 2 * kN, "stereo");
  EXPECT_EQ(m->outputs[0]->numChannels, 1u);  // the output's channel count is the script's
}

TEST_F(BiquadTest, AMonoInputLeavesChannelOnesHistoryAsItWas) {
  auto* m = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  m->inputs[0]->setNumChannels(2);
  for (int k = 0; k < 10; ++k) stepStereo(m, kInput[k], kInput2[k]);
  const FltBiquadRBJKernel::History kept = m->kernel.history[1];
  const float keptOut = m->outputs[0]->value[1];
  m->inputs[0]->setNumChannels(1);
  for (int k = 10; k < 20; ++k) stepStereo(m, kInput[k], kInput2[k]);
  EXPECT_EQ(m->kernel.history[1].x1, kept.x1);
  EXPECT_EQ(m->kernel.history[1].x2, kept.x2);
  EXPECT_EQ(m->kernel.history[1].y1, kept.y1);
  EXPECT_EQ(m->kernel.history[1].y2, kept.y2);
  EXPECT_EQ(m->outputs[0]->value[1], keptOut);
  EXPECT_EQ(m->kernel.history[0].x1, kInput[19]);
}

TEST_F(BiquadTest, TwoFiltersOnOneSignalDifferSlightly) {
  // Each step draws new jitter, so no two filters see the same coefficients.
  auto* a = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  auto* b = make<SyModuleFltBiquadRBJ>("SyModuleFltBiquadRBJ");
  for (SyModule* m : {a, b}) set(m, "freq", 0.5f);
  TestFeed* s = drive(a, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
  input(b, "smp")->connect(s, 0);
  int differ = 0;
  for (int k = 0; k < kN; ++k) {
    b->calc(tick, 1);  // b pulls the shared source, a finds it stamped
    a->calc(tick++, 1);
    const float ya = a->outputs[0]->value[0], yb = b->outputs[0]->value[0];
    if (ya != yb) ++differ;
    EXPECT_NEAR(ya, yb, 0.2f) << k;
  }
  EXPECT_GT(differ, kN / 2);
}

}  // namespace
