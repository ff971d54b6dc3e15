// The ladder filter: its three modes to the bit, the mode's truncation, the resonance and gain
// compensation limits, and its per-channel state.
#include <cmath>
#include <cstring>
#include <iterator>

#include "FilterTest.h"
#include "dsp/SyFltJitter.h"
#include "filters/SyModuleFltMoog1.h"

namespace {

#include "FilterReference.inc"

constexpr int kN = int(std::size(kInput));

class MoogTest : public FilterTest {
 protected:
  SyModuleFltMoog1* ladder(float type, float freq, float q) {
    auto* m = make<SyModuleFltMoog1>("SyModuleFltMoog1");
    set(m, "type", type);
    set(m, "freq", freq);
    set(m, "q", q);
    return m;
  }
  // A ladder with one of the reference settings, smp driven by kInput.
  SyModuleFltMoog1* reference(float type, float freq, float q) {
    SyModuleFltMoog1* m = ladder(type, freq, q);
    referenceOutput(m);
    drive(m, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
    return m;
  }
};

// The settings of kMoogRuns, in its order.
struct Setting { float type, freq, q; };
constexpr Setting kRuns[] = {{0, 0.25f, 0.9f}, {1, 0.25f, 0.9f}, {2, 0.25f, 0.9f}, {0, 0.8f, 0.3f}};

TEST_F(MoogTest, TheThreeModesMatchTheReferenceSampleBySample) {
  for (int r = 0; r < 4; ++r) {
    SyModuleFltMoog1* m = reference(kRuns[r].type, kRuns[r].freq, kRuns[r].q);
    expectSame(run(m, kN), kMoogRuns[r], kN, "per sample");
  }
}

TEST_F(MoogTest, BlockEvaluationGivesTheSameSamples) {
  for (int r = 0; r < 4; ++r) {
    SyModuleFltMoog1* m = reference(kRuns[r].type, kRuns[r].freq, kRuns[r].q);
    expectSame(renderBlocks(m, kN, kN), kMoogRuns[r], kN, "block");
  }
}

TEST_F(MoogTest, TheTypeIsTruncatedAndClamped) {
  // -2 selects mode 0, 1.7 mode 1, 3 mode 2: the first three reference runs, drawn in this order.
  const float types[] = {-2.0f, 1.7f, 3.0f};
  for (int r = 0; r < 3; ++r) {
    SyModuleFltMoog1* m = reference(types[r], 0.25f, 0.9f);
    expectSame(run(m, kN), kMoogRuns[r], kN, "type");
  }
}

TEST_F(MoogTest, NoResonanceAtQZero) {
  // The jitter only pushes q below 0, where it is clamped: r is exactly 0.
  const float freqs[] = {0.0f, 0.1f, 0.5f, 1.0f};
  for (float freq : freqs) {
    SyModuleFltMoog1* m = ladder(0, freq, 0.0f);
    drive(m, "smp", std::vector<float>(std::begin(kInput), std::end(kInput)));
    for (int k = 0; k < 50; ++k) {
      step(m);
      EXPECT_EQ(m->kernel.r, 0.0f) << freq << " " << k;
    }
  }
}

TEST_F(MoogTest, TheGainCompensationLiftsOnlyResonantLowCutoffs) {
  // freq 0 (f = 0.0005) and q 1: h is just below 1 and G = 1 + 1.13 (3.02 - 2h) h^2 lies in
  // 2.1516 ... 2.1525 (h from 0.9888 to 0.99875, by hand). Above f = 0.4 G is 1.
  const struct { float freq, q, gain, tolerance; } cases[] = {
      {0.0f, 1.0f, 2.152f, 0.001f},
      {0.9f, 1.0f, 1.0f, 0.0f},
      {0.2f, 0.0f, 1.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SyModuleFltMoog1* m = ladder(0, c.freq, c.q);
    set(m, "smp", 0.5f);
    for (int k = 0; k < 300; ++k) {
      const float y = step(m);
      if (k < 200) continue;
      ASSERT_NE(m->kernel.ladder[0].y4new, 0.0f);
      EXPECT_NEAR(double(y) / double(m->kernel.ladder[0].y4new), c.gain, c.tolerance) << c.freq;
    }
  }
}

TEST(MoogExactRewrites, DividingTheCutoffBy04IsMultiplyingItBy25ForEveryCutoff) {
  // The ladder multiplies where its description divides; over every float the jittered and
  // limited cutoff can be, the two round to the same float.
  uint32_t bits = 0, last = 0;
  std::memcpy(&bits, &kSyFltMinFreq, sizeof bits);
  const float one = 1.0f;
  std::memcpy(&last, &one, sizeof last);
  volatile double divisor = 0.4;  // a real division, not one the compiler may rewrite
  for (; bits <= last; ++bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    const float divided = float(double(f) / divisor);
    const float multiplied = float(double(f) * 2.5);
    if (divided != multiplied) FAIL() << f;
  }
}

TEST(MoogExactRewrites, TheJitterInDoubleIsTheJitterRoundedToFloatForEveryDraw) {
  // The ladder takes its jitter in double; the description rounds it to float first.
  for (int32_t draw = 0; draw < kSyFltJitterValues; ++draw) {
    const double viaFloat = double(syFltJitterOf(draw));
    const double direct = syFltJitterValue(draw);
    if (std::memcmp(&viaFloat, &direct, sizeof direct) != 0) FAIL() << draw;
  }
}

TEST_F(MoogTest, ARunawayLoopRestartsFromSilence) {
  // At the highest cutoff and resonance a full-scale square drives the last stage past the
  // cubic's turning point, from where the loop would grow to infinity; the ladder restarts from
  // silence instead (twice in these samples), and the state never leaves the bounded range.
  SyModuleFltMoog1* m = ladder(0, 1.0f, 1.0f);
  drive(m, "smp", std::vector<float>(std::begin(kLoud), std::end(kLoud)));
  std::vector<float> got;
  for (int k = 0; k < kN; ++k) {
    got.push_back(step(m));
    EXPECT_LE(std::fabs(m->kernel.ladder[0].y4), 10.0f) << k;
  }
  expectSame(got, kMoogRunaway, kN, "runaway");
}

TEST_F(MoogTest, ADecayIntoSilenceIsGuardedOnEveryPath) {
  // The stages fall below what the denormal guard leaves unchanged and end on its grid; block
  // sizes that are not a multiple of the ladder's chunk of draws split it at odd places.
  std::vector<float> signal(std::begin(kInput), std::end(kInput));
  signal.resize(std::size(kMoogDecay[0]), 0.0f);
  const int n = int(signal.size());
  SyModuleFltMoog1* perSample = ladder(0, 0.25f, 0.3f);
  drive(perSample, "smp", signal);
  expectSame(run(perSample, n), kMoogDecay[0], size_t(n), "per sample");
  SyModuleFltMoog1* inBlocks = ladder(0, 0.25f, 0.3f);
  drive(inBlocks, "smp", signal);
  expectSame(renderBlocks(inBlocks, n, 100), kMoogDecay[1], size_t(n), "blocks of 100");
}

TEST_F(MoogTest, TwoChannelsShareTheStepsCoefficientsAndKeepTheirOwnState) {
  SyModuleFltMoog1* m = ladder(0, 0.3f, 0.7f);
  m->inputs[0]->setNumChannels(2);
  std::vector<float> got;
  for (int k = 0; k < kN; ++k) {
    stepStereo(m, kInput[k], kInput2[k]);
    got.push_back(m->outputs[0]->value[0]);
    got.push_back(m->outputs[0]->value[1]);
  }
  expectSame(got, kMoogStereo, 2 * kN, "stereo");
}

}  // namespace
