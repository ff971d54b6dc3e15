// The six-stage phaser: bit-exact steps against an independent computation, the coefficient at
// fixed corners, the LFO's rate limit, step count and wrap, the dry path at depth 0, and what
// reset leaves ringing.
#include "FilterTest.h"
#include "filters/SyModuleFltPhaser6St.h"
#include "PhaserEqReference.inc"

namespace {

using Phaser = SyModuleFltPhaser6St;

class PhaserTest : public FilterTest {
 protected:
  Phaser* phaser(float mixRate = 8000.0f) { return make<Phaser>("SyModuleFltPhaser6St", mixRate); }
};

// Expected values from phaser_eq_reference.py beside this file (plain doubles, float32 stores
// emulated by struct round trips), in PhaserEqReference.inc.
TEST_F(PhaserTest, StepsMatchTheReferenceBitForBit) {
  Phaser* m = phaser();
  set(m, "freqlo", 300.0f);
  set(m, "freqhi", 2500.0f);
  set(m, "feedback", 0.7f);
  set(m, "rate", 40.0f);
  set(m, "depth", 0.9f);
  drive(m, "smp", kSignal);
  for (float e : kPhaserAOutputs) EXPECT_EQ(bits(step(m)), bits(e));
  EXPECT_EQ(bits(m->kernel.lfoPhase), bits(kPhaserALfoPhase));
}

// 500 steps per call at 3 Hz move the LFO by 1.178 rad: the sixth call wraps it once.
TEST_F(PhaserTest, TheStepCountScalesTheLfoAndThePhaseWrapsByOnePeriod) {
  Phaser* m = phaser();
  for (float e : kPhaserBLfoPhases) {
    m->calc(tick++, 500);
    EXPECT_EQ(bits(m->kernel.lfoPhase), bits(e));
  }
}

// Every stage of every channel holds the one coefficient; corners above half the mix rate give a
// negative one, used as it comes (still a stable all-pass).
TEST_F(PhaserTest, EqualCornersFixTheCoefficientAtEveryPhase) {
  struct Case {
    float corner;
    float coefficient;  // from the reference script
  };
  const Case cases[] = {
      {400.0f, kPhaserCoefficient400},      // d = 0.1, a = 0.9 / 1.1
      {16000.0f, kPhaserCoefficient16000},  // d = 4, a = -3 / 5
  };
  for (const Case& c : cases) {
    Phaser* m = phaser();
    set(m, "freqlo", c.corner);
    set(m, "freqhi", c.corner);
    set(m, "rate", 700.0f);  // a fast sweep: many phases in a few steps
    m->inputs[0]->setNumChannels(2);
    for (int k = 0; k < 40; ++k) {
      const float y = direct(m, k % 2 ? 0.5f : -0.25f, 0.125f);
      ASSERT_TRUE(std::isfinite(y));
      for (const FltPhaser6StKernel::Channel& ch : m->kernel.channels)
        for (const FltPhaser6StKernel::Stage& st : ch.stages)
          ASSERT_EQ(bits(st.coefficient), bits(c.coefficient));
    }
  }
}

TEST_F(PhaserTest, RateZeroRunsAtATenthOfAHertz) {
  Phaser* zero = phaser();
  Phaser* tenth = phaser();
  set(zero, "rate", 0.0f);
  set(tenth, "rate", 0.1f);
  direct(zero, 0.0f);
  direct(tenth, 0.0f);
  EXPECT_EQ(bits(zero->kernel.lfoPhase), bits(kPhaserLfoPhaseAtATenth));
  EXPECT_EQ(bits(tenth->kernel.lfoPhase), bits(zero->kernel.lfoPhase));
}

// At 3 Hz and 6000 Hz a cycle is 2000 steps; rounding may move the wrap by a step.
TEST_F(PhaserTest, OneLfoCycleTakesMixRateOverRateSteps) {
  Phaser* m = phaser(6000.0f);
  std::vector<int> wraps;
  float before = m->kernel.lfoPhase;
  for (int k = 1; k <= 4001; ++k) {
    direct(m, 0.0f);
    if (m->kernel.lfoPhase < before) wraps.push_back(k);
    before = m->kernel.lfoPhase;
  }
  ASSERT_EQ(wraps.size(), 2u);
  EXPECT_NEAR(wraps[0], 2000, 1);
  EXPECT_NEAR(wraps[1], 4000, 2);
}

TEST_F(PhaserTest, DepthZeroPassesTheInputWhileTheStagesRun) {
  Phaser* m = phaser();
  set(m, "depth", 0.0f);
  set(m, "feedback", 0.9f);
  for (float x : kSignal) EXPECT_EQ(bits(direct(m, x)), bits(x));
  EXPECT_NE(m->kernel.channels[0].feedbackState, 0.0f);
  EXPECT_NE(m->kernel.channels[0].stages[0].state, 0.0f);
}

// The output's level and offset apply to the mixed result.
TEST_F(PhaserTest, TheOutputLevelAndOffsetScaleTheResult) {
  Phaser* plain = phaser();
  Phaser* scaled = phaser();
  scaled->outputs[0]->setLevel(2.0f);
  scaled->outputs[0]->setOffset(0.25f);
  for (float x : kSignal)
    EXPECT_EQ(bits(direct(scaled, x)), bits(float(double(direct(plain, x)) * 2.0 + 0.25)));
}

TEST_F(PhaserTest, ResetLeavesTheFeedbackRingingAndTheLfoRunning) {
  Phaser* m = phaser();
  set(m, "feedback", 1.0f);
  set(m, "depth", 1.0f);
  direct(m, 1.0f);
  for (int k = 0; k < 20; ++k) direct(m, 0.0f);
  const float phase = m->kernel.lfoPhase;
  const FltPhaser6StKernel::Channel state = m->kernel.channels[0];
  m->reset();
  EXPECT_EQ(m->kernel.lfoPhase, phase);
  EXPECT_EQ(m->kernel.channels[0].feedbackState, state.feedbackState);
  EXPECT_NE(direct(m, 0.0f), 0.0f);

  // Only a new module starts silent.
  Phaser* fresh = phaser();
  set(fresh, "feedback", 1.0f);
  set(fresh, "depth", 1.0f);
  EXPECT_EQ(direct(fresh, 0.0f), 0.0f);
}

// Stereo channels keep separate histories: each matches a mono module fed that channel alone.
TEST_F(PhaserTest, StereoChannelsRunIndependently) {
  Phaser* stereo = phaser();
  Phaser* left = phaser();
  Phaser* right = phaser();
  stereo->inputs[0]->setNumChannels(2);
  for (size_t k = 0; k < kSignal.size(); ++k) {
    const float r = kSignal[kSignal.size() - 1 - k];
    direct(stereo, kSignal[k], r);
    EXPECT_EQ(bits(stereo->outputs[0]->value[0]), bits(direct(left, kSignal[k])));
    EXPECT_EQ(bits(stereo->outputs[0]->value[1]), bits(direct(right, r)));
  }
}

// A sweep at the mix rate's own frequency, or a huge step count, moves the LFO by more than one
// period per step: the phase still stays within one period instead of climbing for ever.
TEST_F(PhaserTest, AnLfoFasterThanTheMixRateKeepsItsPhaseInRange) {
  Phaser* fast = phaser(8000.0f);
  set(fast, "rate", 16000.0f);
  for (int k = 0; k < 10000; ++k) {
    direct(fast, 0.0f);
    ASSERT_GE(fast->kernel.lfoPhase, 0.0f);
    ASSERT_LE(fast->kernel.lfoPhase, float(FltPhaser6StKernel::kTwoPiF));
  }
  Phaser* huge = phaser();
  for (int k = 0; k < 4; ++k) {
    direct(huge, 0.0f, 0.0f, 0xFFFFFFFFu);  // calc(tick, -1): the count read as unsigned
    ASSERT_GE(huge->kernel.lfoPhase, 0.0f);
    ASSERT_LE(huge->kernel.lfoPhase, float(FltPhaser6StKernel::kTwoPiF));
  }
}

// Reset keeps the loop's history, so a NaN that reached it would sound for good: the sample that
// carries it is NaN, the next ones are clean again.
TEST_F(PhaserTest, ANanInTheLoopDoesNotOutliveItsSample) {
  Phaser* m = phaser();
  Phaser* fresh = phaser();
  set(m, "rate", 0.0f);
  set(fresh, "rate", 0.0f);
  EXPECT_TRUE(std::isnan(direct(m, std::nanf(""))));
  direct(fresh, 0.0f);  // the same LFO step
  for (float x : kSignal) EXPECT_EQ(bits(direct(m, x)), bits(direct(fresh, x)));
}

}  // namespace
