// The three-band equaliser: bit-exact steps against an independent computation, the band sums,
// the corner limits, the block path (its fallback, its once-per-block parameters, its agreement
// with the per-sample step), what reset clears, and corners above the mix rate.
#include "FilterTest.h"
#include "filters/SyModuleEQ3.h"
#include "PhaserEqReference.inc"

namespace {

using EQ3 = SyModuleEQ3;

class EQ3Test : public FilterTest {
 protected:
  EQ3* eq(float mixRate = 8000.0f) { return make<EQ3>("SyModuleEQ3", mixRate); }
  static void gains(SyModule* m, float lo, float mid, float hi) {
    set(m, "gainlo", lo);
    set(m, "gainmid", mid);
    set(m, "gainhi", hi);
  }
};

// Expected values from phaser_eq_reference.py beside this file (plain doubles, float32 stores
// emulated by struct round trips), in PhaserEqReference.inc.
TEST_F(EQ3Test, StepsMatchTheReferenceBitForBit) {
  struct Case {
    float mixRate, freqLo, freqHi, gainLo, gainMid, gainHi;
    const float (&expected)[10];
  };
  const Case cases[] = {
      // eq A outputs: all three bands weighted
      {44100.0f, 300.0f, 3000.0f, 1.5f, 0.5f, 2.0f, kEqAOutputs},
      // eq B outputs: default corners, the low band alone is the fourth lowpass pole
      {8000.0f, 880.0f, 5000.0f, 1.0f, 0.0f, 0.0f, kEqBOutputs},
  };
  for (const Case& c : cases) {
    EQ3* m = eq(c.mixRate);
    set(m, "freqlo", c.freqLo);
    set(m, "freqhi", c.freqHi);
    gains(m, c.gainLo, c.gainMid, c.gainHi);
    drive(m, "smp", kSignal);
    for (float e : c.expected) EXPECT_EQ(bits(step(m)), bits(e)) << c.mixRate;
  }
}

TEST_F(EQ3Test, LowPassesTheFourthPoleAlone) {
  EQ3* m = eq();
  gains(m, 1.0f, 0.0f, 0.0f);
  for (float x : kSignal) {
    const float y = direct(m, x);
    EXPECT_EQ(bits(y), bits(float(m->kernel.channels[0].lowPoles[3])));
  }
}

// low + mid + high is the input of three steps ago, up to the rounding of the sum.
TEST_F(EQ3Test, UnityGainsGiveTheInputThreeStepsLate) {
  EQ3* m = eq(44100.0f);
  std::vector<float> in = {0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 200; ++k) in.push_back(float(std::sin(k * 0.37) * 0.8));
  for (size_t k = 3; k < in.size(); ++k) EXPECT_NEAR(direct(m, in[k]), in[k - 3], 1e-6);
}

// The module's own corner limits differ from the declared ranges, both ways.
TEST_F(EQ3Test, CornersActAtTheModulesOwnLimits) {
  struct Case {
    const char* input;
    float given, actsAs;
  };
  const Case cases[] = {
      {"freqlo", 10.0f, 20.0f},  {"freqlo", 5.0f, 20.0f},       {"freqlo", 1500.0f, 1000.0f},
      {"freqhi", 500.0f, 1100.0f}, {"freqhi", 20000.0f, 16000.0f},
  };
  for (const Case& c : cases) {
    EQ3* given = eq(44100.0f);
    EQ3* same = eq(44100.0f);
    gains(given, 1.5f, 0.25f, 3.0f);
    gains(same, 1.5f, 0.25f, 3.0f);
    set(given, c.input, c.given);
    set(same, c.input, c.actsAs);
    for (float x : kSignal)
      EXPECT_EQ(bits(direct(given, x)), bits(direct(same, x))) << c.input << " " << c.given;
  }
  // Above the declared 12000 the high corner is still used as given.
  EQ3* declaredMax = eq(44100.0f);
  EQ3* beyond = eq(44100.0f);
  set(declaredMax, "freqhi", 12000.0f);
  set(beyond, "freqhi", 14000.0f);
  gains(declaredMax, 0.0f, 0.0f, 1.0f);
  gains(beyond, 0.0f, 0.0f, 1.0f);
  bool differ = false;
  for (float x : kSignal) differ |= bits(direct(declaredMax, x)) != bits(direct(beyond, x));
  EXPECT_TRUE(differ);
}

TEST_F(EQ3Test, ResetClearsTheInputHistoryOnly) {
  EQ3* m = eq();
  for (float x : kSignal) direct(m, x);
  const EQ3Kernel::Channel before = m->kernel.channels[0];
  m->reset();
  for (double h : m->kernel.channels[0].inputHistory) EXPECT_EQ(h, 0.0);
  for (uint32_t j = 0; j < EQ3Kernel::kNumPoles; ++j) {
    EXPECT_EQ(m->kernel.channels[0].lowPoles[j], before.lowPoles[j]);
    EXPECT_EQ(m->kernel.channels[0].highPoles[j], before.highPoles[j]);
  }
}

// The input of m's smp with `values` written into its block, frame by frame and channel by channel.
void fillBlock(SyModule* m, const std::vector<float>& values) {
  for (size_t k = 0; k < values.size(); ++k) m->inputs[0]->buffer[k] = values[k];
}

// The own block path runs the per-sample step over interleaved frames; stereo channels keep
// separate histories.
TEST_F(EQ3Test, TheBlockPathAgreesWithThePerSampleStep) {
  for (uint32_t nc : {1u, 2u}) {
    EQ3* block = eq(22050.0f);
    EQ3* sample = eq(22050.0f);
    for (EQ3* m : {block, sample}) {
      set(m, "freqlo", 150.0f);
      set(m, "freqhi", 4000.0f);
      gains(m, 0.5f, 2.0f, 1.25f);
      m->inputs[0]->setNumChannels(int32_t(nc));
      m->outputs[0]->setNumChannels(int32_t(nc));
      m->outputs[0]->setLevel(0.75f);
      m->outputs[0]->setOffset(0.125f);
    }
    std::vector<float> frames;
    for (uint32_t k = 0; k < 64 * nc; ++k) frames.push_back(float(std::sin(k * 0.91)));
    for (int blockNo = 0; blockNo < 2; ++blockNo) {
      fillBlock(block, frames);
      block->doCalcBlock(64);
      for (uint32_t f = 0; f < 64; ++f) {
        direct(sample, frames[f * nc], nc == 2 ? frames[f * nc + 1] : 0.0f);
        for (uint32_t ch = 0; ch < nc; ++ch)
          ASSERT_EQ(bits(block->outputs[0]->buffer[f * nc + ch]),
                    bits(sample->outputs[0]->value[ch]))
              << nc << " channels, frame " << f;
      }
    }
  }
}

// Through the graph: calcBlock over a sequence source equals calc sample by sample.
TEST_F(EQ3Test, BlockEvaluationEqualsPerSampleEvaluation) {
  EQ3* block = eq(44100.0f);
  EQ3* sample = eq(44100.0f);
  for (EQ3* m : {block, sample}) {
    gains(m, 2.0f, 0.5f, 1.5f);
    drive(m, "smp", kSignal);
  }
  block->calcBlock(tick++, 30);
  for (int f = 0; f < 30; ++f)
    EXPECT_EQ(bits(block->outputs[0]->buffer[f]), bits(step(sample))) << f;
}

// A mono input into a stereo output takes the default block compute: doCalc frame by frame, the
// output's untouched second channel copied as it stands (its reset value, the offset 0).
TEST_F(EQ3Test, MismatchedChannelsFallBackToTheDefaultBlockCompute) {
  EQ3* block = eq();
  EQ3* sample = eq();
  block->outputs[0]->setNumChannels(2);
  block->reset();
  std::vector<float> frames(kSignal.begin(), kSignal.end());
  fillBlock(block, frames);
  block->doCalcBlock(uint32_t(frames.size()));
  for (size_t f = 0; f < frames.size(); ++f) {
    EXPECT_EQ(bits(block->outputs[0]->buffer[2 * f]), bits(direct(sample, frames[f])));
    EXPECT_EQ(block->outputs[0]->buffer[2 * f + 1], 0.0f);
  }
}

// With matching channels a parameter is taken from the start of its buffer once per block, even
// when its input prepares every frame.
TEST_F(EQ3Test, ASampleExactParameterIsReadOncePerBlock) {
  EQ3* moving = eq();
  EQ3* steady = eq();
  gains(steady, 3.0f, 1.0f, 1.0f);
  input(moving, "gainlo")->setMode(SYPORT_MODE_SE);
  drive(moving, "gainlo", {3.0f, 0.0f, 0.5f, 4.0f});
  drive(moving, "smp", kSignal);
  drive(steady, "smp", kSignal);
  moving->calcBlock(tick, 10);
  steady->calcBlock(tick, 10);
  ++tick;
  EXPECT_EQ(input(moving, "gainlo")->buffer[1], 0.0f);  // the input did prepare every frame
  for (int f = 0; f < 10; ++f)
    EXPECT_EQ(bits(moving->outputs[0]->buffer[f]), bits(steady->outputs[0]->buffer[f])) << f;
}

// A high corner between one and two times the mix rate would make the sine's coefficient
// negative and the high cascade grow without bound; it acts as the corner folded back, like
// corners between half the mix rate and the mix rate do.
TEST_F(EQ3Test, AHighCornerAboveTheMixRateFoldsBackInsteadOfBlowingUp) {
  EQ3* above = eq(8000.0f);   // 10000 Hz folds to 2000 Hz
  EQ3* mirror = eq(8000.0f);  // 6000 Hz, the same coefficient below the mix rate
  set(above, "freqhi", 10000.0f);
  set(mirror, "freqhi", 6000.0f);
  for (int k = 0; k < 20000; ++k) {
    const float x = (k / 40) % 2 ? 0.9f : -0.9f;
    const float y = direct(above, x);
    ASSERT_TRUE(std::isfinite(y)) << k;
    ASSERT_NEAR(y, direct(mirror, x), 1e-5) << k;
  }
}

// Reset keeps the poles, so a NaN that reached them would sound for good: it leaves with the
// samples whose delayed input it still is.
TEST_F(EQ3Test, ANanInTheCascadesDoesNotOutliveItsInput) {
  EQ3* m = eq();
  EXPECT_TRUE(std::isnan(direct(m, std::nanf(""))));
  for (int k = 0; k < 3; ++k) direct(m, 0.0f);  // the NaN still in the input history
  for (float x : kSignal) EXPECT_TRUE(std::isfinite(direct(m, x)));
  for (double p : m->kernel.channels[0].lowPoles) EXPECT_TRUE(std::isfinite(p));
}

}  // namespace
