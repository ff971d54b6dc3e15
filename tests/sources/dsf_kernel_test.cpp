// The band-limited saw's kernel on its own: the step after a restart from the series of the train,
// the train at half the mix rate as its single cosine, and a sync pulse inside a block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sources/OscSawDSFBLITKernel.h"

namespace {

OscSawDSFBLITKernel kernelAt(float hz, float rate) {
  OscSawDSFBLITKernel k;
  k.reset();
  k.setFrequency(hz, rate);
  return k;
}

// After a restart the step sees phase 0 and an empty integrator: y = v / 2 with
// v = sum_{k<M} rho^k / N - P, so the output is -2 v. With P = 0.055, N = 200/11, M = 10,
// rho = 0.5^0.11 (python3, from the series): -0.6893684266698086.
TEST(DsfKernelTest, TheFirstStepIsMinusTwiceTheTrainFromItsSeries) {
  OscSawDSFBLITKernel k = kernelAt(440.0f, 8000.0f);
  bool wrapped = true;
  EXPECT_NEAR(k.process(false, 1, wrapped), -0.6893684266698086, 1e-12);
  EXPECT_FALSE(wrapped);
  EXPECT_EQ(k.phase, 0.055);
  // The volume scales the output, the terms stay.
  OscSawDSFBLITKernel loud = kernelAt(440.0f, 8000.0f);
  loud.setVolume(-2.0f);
  EXPECT_NEAR(loud.process(false, 1, wrapped), 2.0 * 0.6893684266698086, 1e-12);
}

// At half the mix rate N = 2 and M = 2: the train is its one harmonic, 0.25 cos(2 pi x) (rho = 0.5
// over N = 2), at x = d, d + 0.5, d, ... (d the phase offset), in the block loop as in the step.
TEST(DsfKernelTest, AtHalfTheMixRateTheTrainIsASingleCosine) {
  for (const float d : {0.0f, 0.125f}) {
    OscSawDSFBLITKernel k = kernelAt(4000.0f, 8000.0f);
    k.setPhaseOffset(d);
    const float silence = 0.0f;
    float smp;
    float sync;
    for (int n = 0; n < 8; ++n) {
      k.processBlock(&silence, 0, {}, &smp, {}, &sync, {}, 1);
      const double x = double(d) + 0.5 * (n % 2);
      EXPECT_NEAR(k.v, 0.25 * std::cos(6.283185307179586 * x), 1e-12) << d << " " << n;
      EXPECT_EQ(sync, n % 2 == 1 ? 1.0f : 0.0f) << d << " " << n;  // a cycle every two steps
    }
  }
}

// A pulse in frame 9 of a block restarts phase and integrator in that very frame: the frame
// gives what a fresh kernel's first step gives, and the rest of the block follows the fresh one.
TEST(DsfKernelTest, ASyncPulseInsideABlockStartsANewRampAtOnce) {
  std::vector<float> pulse(100, 0.0f);
  pulse[9] = 0.5f;
  OscSawDSFBLITKernel k = kernelAt(440.0f, 8000.0f);
  OscSawDSFBLITKernel fresh = kernelAt(440.0f, 8000.0f);
  float smp[100];
  float sync[100];
  k.processBlock(pulse.data(), 1, {false, 0.0f}, smp, {}, sync, {}, 100);
  EXPECT_NEAR(smp[9], -0.6893684266698086, 1e-6);
  EXPECT_EQ(sync[9], 0.5f);  // no wrap in this frame: the pulse passed on
  for (int n = 9; n < 100; ++n) {
    bool wrapped = false;
    ASSERT_EQ(smp[n], float(fresh.process(false, 1, wrapped))) << n;
  }
}

TEST(DsfKernelTest, ABlockIsItsFramesOneByOneWhereverThePulsesFall) {
  // The block loop runs the frames between pulses in runs of passes; the same frames one at a
  // time must give the same bits, with pulses on the first frame, on neighbouring frames and
  // more than a run apart, and a phase offset and level and offset on both outputs.
  std::vector<float> pulse(300, 0.0f);
  for (int at : {0, 1, 2, 40, 170, 171, 299}) pulse[size_t(at)] = 1.0f;
  const OutputScale smpScale{0.7, 0.01}, syncScale{0.5, -0.25};
  OscSawDSFBLITKernel block = kernelAt(330.0f, 44100.0f), frames = kernelAt(330.0f, 44100.0f);
  block.setPhaseOffset(0.3f);
  frames.setPhaseOffset(0.3f);
  std::vector<float> smp(300), sync(300);
  block.processBlock(pulse.data(), 1, {false, 0.0f}, smp.data(), smpScale, sync.data(), syncScale,
                     300);
  for (size_t n = 0; n < 300; ++n) {
    float s = 0.0f, y = 0.0f;
    frames.processBlock(&pulse[n], 0, {false, 0.0f}, &s, smpScale, &y, syncScale, 1);
    ASSERT_EQ(smp[n], s) << n;
    ASSERT_EQ(sync[n], y) << n;
  }
}

}  // namespace
