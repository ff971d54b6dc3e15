// The 303-style filter: its sweep to the bit, the trigger's rising edge, the envelope's decay
// period and factor, and the negative envelope depth that counts as none.
#include <cmath>
#include <iterator>

#include "FilterTest.h"
#include "filters/SyModuleFlt303.h"

namespace {

#include "FilterReference.inc"

constexpr int kN = int(std::size(kInput));

class Tb303Test : public FilterTest {
 protected:
  SyModuleFlt303* filter() { return make<SyModuleFlt303>("SyModuleFlt303"); }
  // The reference setting of kTb303Runs with the given envmod, smp driven by kInput.
  SyModuleFlt303* reference(float envmod) {
    SyModuleFlt303* m = filter();
    set(m, "freq", 0.5f);
    set(m, "q", 0.85f);
    set(m, "trigger", 1.0f);
    set(m, "envmod", envmod);
    set(m, "envdecay", 0.05f);
    referenceOutput(m);
    drive(m, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
    return m;
  }
};

TEST_F(Tb303Test, TheSweepMatchesTheReferenceAndANegativeEnvmodCountsAsZero) {
  // The second run of the table was computed with envmod 0; here it is fed -0.7, which the
  // default clamp mode passes. Without the guard the envelope would start below 0.
  SyModuleFlt303* m = reference(0.8f);
  expectSame(run(m, kN), kTb303Runs[0], kN, "envmod 0.8");
  SyModuleFlt303* n = reference(-0.7f);
  std::vector<float> got;
  for (int k = 0; k < kN; ++k) {
    got.push_back(step(n));
    EXPECT_GT(n->kernel.envPeak, 0.0) << k;
    EXPECT_GE(n->kernel.envValue, 0.0) << k;
    EXPECT_EQ(n->kernel.envMod, 0.0) << k;
  }
  expectSame(got, kTb303Runs[1], kN, "envmod -0.7");
}

TEST_F(Tb303Test, BlockEvaluationGivesTheSameSamples) {
  SyModuleFlt303* m = reference(0.8f);
  expectSame(renderBlocks(m, kN, kN), kTb303Runs[0], kN, "envmod 0.8");
  SyModuleFlt303* n = reference(0.0f);
  expectSame(renderBlocks(n, kN, kN), kTb303Runs[1], kN, "envmod 0");
}

TEST_F(Tb303Test, OnlyARiseFromAtMostZeroToAboveZeroFires) {
  // A fire sets the counter to 0 before the step's count: 1 after a firing step.
  SyModuleFlt303* m = filter();
  drive(m, "trigger", {-1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.5f, 0.25f});
  const bool fires[] = {false, true, false, false, true, false, true, false};
  const int32_t counters[] = {1, 1, 2, 3, 1, 2, 1, 2};
  for (int k = 0; k < 8; ++k) {
    step(m);
    EXPECT_EQ(m->kernel.decayCounter, counters[k]) << k;
    EXPECT_EQ(m->kernel.envValue == m->kernel.envPeak, fires[k]) << k;
  }
  EXPECT_EQ(m->kernel.envValue > 0.0, true);
}

TEST_F(Tb303Test, ATriggerAlreadyHighFiresAtTheFirstStepOnly) {
  SyModuleFlt303* m = filter();
  set(m, "trigger", 1.0f);
  step(m);
  EXPECT_EQ(m->kernel.envValue, m->kernel.envPeak);
  double previous = m->kernel.envValue;
  for (int k = 0; k < 200; ++k) {
    step(m);
    EXPECT_LE(m->kernel.envValue, previous) << k;  // it only decays
    previous = m->kernel.envValue;
  }
  EXPECT_LT(m->kernel.envValue, m->kernel.envPeak);
}

TEST_F(Tb303Test, TheEnvelopeDecaysOncePerPeriod) {
  // R x 0.001452 truncated, at least 1: by hand 1.452, 11.616, 64.0332, 278.784.
  const struct { float rate; int32_t period; } cases[] = {
      {1000.0f, 1}, {8000.0f, 11}, {44100.0f, 64}, {192000.0f, 278}};
  for (const auto& c : cases) {
    SyModuleFlt303* m = filter();
    m->setMixRate(c.rate);
    set(m, "trigger", 1.0f);
    step(m);
    EXPECT_EQ(m->kernel.decayPeriod, c.period) << c.rate;
    double env = m->kernel.envValue;
    for (int k = 2; k <= 2 * c.period + 1; ++k) {
      step(m);
      if (k % c.period == 0 || c.period == 1) {
        // The factor of this step: 0.1 ^ (period / ((2.3 x 0.1 + 0.2) R)).
        const double mul = std::pow(0.1, double(c.period) / (0.43 * double(c.rate)));
        EXPECT_NEAR(m->kernel.decayMul, mul, 1e-9) << c.rate;
        EXPECT_EQ(m->kernel.envValue, env * m->kernel.decayMul) << c.rate << " step " << k;
      } else {
        EXPECT_EQ(m->kernel.envValue, env) << c.rate << " step " << k;
      }
      env = m->kernel.envValue;
    }
  }
}

TEST_F(Tb303Test, ALowerMixRateEndsAPeriodAlreadyPastItsNewLength) {
  // 30 samples into a 64-sample period at 44100 Hz, the rate drops to 8000 (period 11): the
  // next step ends the period instead of counting on for ever.
  SyModuleFlt303* m = filter();
  m->setMixRate(44100.0f);
  set(m, "trigger", 1.0f);
  for (int k = 0; k < 30; ++k) step(m);
  EXPECT_EQ(m->kernel.decayCounter, 30);
  const double env = m->kernel.envValue;
  m->setMixRate(8000.0f);
  step(m);
  EXPECT_EQ(m->kernel.decayCounter, 0);
  EXPECT_EQ(m->kernel.envValue, env * m->kernel.decayMul);
}

TEST_F(Tb303Test, EnvmodZeroStillSweeps) {
  // 0.496 + 2.3876 envMod - 0.4304 (1 - reso) > 0 for every envMod >= 0: envPeak > 0.
  const float values[] = {0.0f, 1.0f};
  for (float freq : values)
    for (float q : values)
      for (float envmod : {0.0f, -1.0f}) {
        SyModuleFlt303* m = filter();
        set(m, "freq", freq);
        set(m, "q", q);
        set(m, "envmod", envmod);
        step(m);
        EXPECT_GT(m->kernel.envPeak, 0.0) << freq << " " << q << " " << envmod;
        EXPECT_GT(m->kernel.envBase, 0.0) << freq << " " << q << " " << envmod;
      }
}

TEST_F(Tb303Test, TwoChannelsShareTheStepsCoefficientsAndKeepTheirOwnHistory) {
  SyModuleFlt303* m = filter();
  set(m, "freq", 0.6f);
  set(m, "q", 0.5f);
  set(m, "trigger", 1.0f);
  set(m, "envmod", 1.0f);
  set(m, "envdecay", 0.1f);
  m->inputs[0]->setNumChannels(2);
  std::vector<float> got;
  for (int k = 0; k < kN; ++k) {
    stepStereo(m, kInput[k], kInput2[k]);
    got.push_back(m->outputs[0]->value[0]);
    got.push_back(m->outputs[0]->value[1]);
  }
  expectSame(got, kTb303Stereo, 2 * kN, "stereo");
}

}  // namespace
