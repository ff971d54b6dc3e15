// The external sample player's kernel on its own: the frames in a loop in every channel count,
// scaled by the output's level and offset, and the offset alone once detached.
#include <gtest/gtest.h>

#include <vector>

#include "sources/ExtSampleKernel.h"

namespace {

TEST(ExtSampleKernelTest, PlaysTheFramesInALoopInEachChannelCount) {
  const float frames[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  const OutputScale scale{0.5, 0.25};  // x 0.5 + 0.25, exact for these values
  const struct { uint32_t channels; std::vector<float> out; } cases[] = {
      {2, {0.75f, 1.25f, 1.75f, 2.25f, 2.75f, 3.25f, 0.75f, 1.25f}},
      {1, {0.75f, 1.75f, 2.75f, 0.75f}},
      {0, {}},
  };
  for (const auto& c : cases) {
    ExtSampleKernel k;
    k.attach(frames, 3);
    float out[8] = {};
    float last[2] = {};
    k.processBlock(out, c.channels, scale, 4, last);
    for (size_t n = 0; n < c.out.size(); ++n) EXPECT_EQ(out[n], c.out[n]) << c.channels << " " << n;
    // The last frame played is frame 0, both channels whatever the count; frame 1 is next.
    EXPECT_EQ(last[0], 0.75f);
    EXPECT_EQ(last[1], 1.25f);
    EXPECT_EQ(k.playPos, 1u);
  }
}

TEST(ExtSampleKernelTest, DetachedItPlaysTheOffsetAndResetKeepsTheFrameCount) {
  const float frames[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  ExtSampleKernel k;
  k.attach(frames, 3);
  float frame[2];
  k.process(frame, {});
  k.reset();
  EXPECT_EQ(k.samples, nullptr);
  EXPECT_EQ(k.playPos, 0u);
  for (uint32_t n = 1; n <= 4; ++n) {
    k.process(frame, {2.0, -0.5});
    EXPECT_EQ(frame[0], -0.5f);
    EXPECT_EQ(frame[1], -0.5f);
    EXPECT_EQ(k.playPos, n % 3);  // wraps at the frame count it had
  }
  k.detach();
  EXPECT_EQ(k.sampleFrames, 0u);
  k.process(frame, {});
  EXPECT_EQ(k.playPos, 0u);
}

}  // namespace
