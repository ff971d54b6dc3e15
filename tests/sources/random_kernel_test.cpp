// The random sources' kernels on their own: the noise generators per channel, and the smoothed
// sample-and-hold's stepped values at tiny durations. Each test runs in its own process, so the
// shared source starts at its first draw.
#include <gtest/gtest.h>

#include <iterator>

#include "sources/OscNoise1Kernel.h"
#include "sources/OscSHIKernel.h"
#include "ShiReference.inc"

namespace {

constexpr OutputScale kUnity{1.0, 0.0};

// seed = seed x 16807 modulo 2^32 as a signed integer, value = seed x 2^-31 (python3):
//   from 41:    0.0003208811394870281, -0.6069507002830505, 0.9797760248184204
//   from 18467: 0.1445295661687851, -0.8916674852371216, -0.2555261254310608
TEST(NoiseKernelTest, InitTakesTwoDrawsAndEachChannelRunsItsOwnGenerator) {
  OscNoise1Kernel k;
  k.init();  // the shared source's first draws: 41, 18467
  EXPECT_EQ(k.seed[0], 41);
  EXPECT_EQ(k.seed[1], 18467);
  const float expected[] = {0.0003208811394870281f, 0.1445295661687851f, -0.6069507002830505f,
                            -0.8916674852371216f,   0.9797760248184204f, -0.2555261254310608f};
  float frames[6];
  k.process(frames, 2, kUnity);
  k.processBlock(frames + 2, 2, kUnity, 2);
  for (size_t n = 0; n < std::size(expected); ++n) EXPECT_EQ(frames[n], expected[n]) << n;

  // One channel advances only the first generator, under the output's level and offset.
  OscNoise1Kernel mono;
  mono.seed[0] = 41;
  mono.seed[1] = 7;
  float out[3];
  mono.processBlock(out, 1, {2.0, 0.5}, 3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(out[n], float(double(expected[2 * n]) * 2.0 + 0.5)) << n;
  EXPECT_EQ(mono.seed[1], 7);
}

// Durations of 0.000001 ms make N = 1: every step starts a glide and outputs the previous glide's
// target (shi_model.py beside this file: 0, then the targets from draws 41, 6334, 19169, ...).
TEST(ShiKernelTest, TinyDurationsGiveSteppedValuesOneStepLate) {
  OscSHIKernel k;
  k.reset();
  k.setAmplitudeLimits(1.0f, -1.0f);  // either order
  k.setDurationLimits(0.000001f, 0.000001f);
  k.setMixRate(8000.0f);
  EXPECT_EQ(k.process(1), kShiStepped[0]);
  constexpr size_t kRest = std::size(kShiStepped) - 1;
  float out[kRest];
  k.processBlock(out, kUnity, kRest);
  for (size_t n = 0; n < kRest; ++n) EXPECT_EQ(out[n], kShiStepped[n + 1]) << n;
  EXPECT_EQ(k.t, 0.0f);
  EXPECT_EQ(k.dt, 1.0f);
}

}  // namespace
