// The slew limiter against its description (SlewReference.inc, from make_slew_reference.py):
// linear and exponential steps, an uneven mix rate, a glide on a pitch in Hz, a zero time, inputs
// that are not finite, two channels apart; the same through the module per sample and in blocks.
// By hand: a linear rise of 10 ms takes 80 frames per unit at 8000 Hz; the exponential output
// arrives at its input exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "control/SlewKernel.h"
#include "control/SyModuleSlew.h"
#include "support/ModuleFixture.h"

namespace {

#include "SlewReference.inc"

void expectSameBits(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t f = 0; f < want.size(); ++f)
    ASSERT_EQ(std::memcmp(&got[f], &want[f], sizeof(float)), 0)
        << what << " frame " << f << ": " << got[f] << ", expected " << want[f];
}

TEST(SlewKernel, FollowsItsDescription) {
  for (const SlewCase& c : kSlewCases) {
    SlewKernel k;
    k.init(c.rate);
    k.setRise(c.rise);
    k.setFall(c.fall);
    k.setExponential(c.response);
    std::vector<float> left, right;
    for (size_t f = 0; f < c.left.size(); ++f) {
      left.push_back(k.process(0, c.left[f], 1));
      if (!c.right.empty()) right.push_back(k.process(1, c.right[f], 1));
    }
    expectSameBits(left, c.outLeft, std::string(c.name) + " left");
    expectSameBits(right, c.outRight, std::string(c.name) + " right");
  }
}

TEST(SlewKernel, LinearRiseTakesItsTimeForEachUnit) {
  // 10 ms at 8000 Hz: 80 frames for a rise of 1, so 160 for a rise of 2; frame k is at k / 80.
  SlewKernel k;
  k.init(8000.0f);
  k.setRise(10.0f);
  k.setFall(10.0f);
  EXPECT_EQ(k.process(0, 0.0f, 1), 0.0f);
  for (int f = 1; f < 160; ++f) ASSERT_EQ(k.process(0, 2.0f, 1), float(f / 80.0)) << f;
  EXPECT_EQ(k.process(0, 2.0f, 1), 2.0f);
  // One call for 40 periods moves by all of them: half a unit.
  EXPECT_EQ(k.process(0, 0.0f, 40), 1.5f);
}

TEST(SlewKernel, ExponentialArrivesExactly) {
  SlewKernel k;
  k.init(8000.0f);
  k.setExponential(1.0f);
  k.setRise(1.0f);
  k.setFall(1.0f);
  k.process(0, 0.3f, 1);
  float y = 0.0f;
  for (int f = 0; f < 3000; ++f) y = k.process(0, 440.0f, 1);
  EXPECT_EQ(y, 440.0f);
  EXPECT_EQ(k.y[0], 440.0);
  for (int f = 0; f < 3000; ++f) y = k.process(0, 0.0f, 1);
  EXPECT_EQ(k.y[0], 0.0);  // no denormal tail either
}

TEST(SlewKernel, SettersKeepTheirRanges) {
  SlewKernel k;
  k.setRise(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.rise, 0.0f);
  k.setFall(std::numeric_limits<float>::infinity());
  EXPECT_EQ(k.fall, SlewKernel::kMaxMs);
  k.init(-1.0f);
  EXPECT_EQ(k.rate, 8000.0f);
}

class SlewModule : public ModuleFixture {};

TEST_F(SlewModule, PerSampleAndInBlocksFollowTheDescription) {
  for (const SlewCase& c : kSlewCases) {
    for (int block : {0, 1, 5, 256}) {
      const std::string what = std::string(c.name) + (block == 0 ? " per sample" : " in blocks of " + std::to_string(block));
      auto* m = make<SyModuleSlew>(c.rate);
      input(m, "rise")->setResetValue(c.rise);
      input(m, "fall")->setResetValue(c.fall);
      input(m, "response")->setResetValue(c.response);
      const bool stereo = !c.right.empty();
      if (stereo) {
        driveStereo(m, "smp", c.left, c.right);
        m->outputs[0]->setNumChannels(2);
      } else {
        drive(m, "smp", c.left);
      }
      const int n = int(c.left.size());
      const std::vector<float> got = block == 0 ? renderSamples(m, n) : renderBlocks(m, n, block);
      std::vector<float> want;
      for (size_t f = 0; f < c.left.size(); ++f) {
        want.push_back(c.outLeft[f]);
        if (stereo) want.push_back(c.outRight[f]);
      }
      expectSameBits(got, want, what);
    }
  }
}

TEST_F(SlewModule, RecordIsItsVersion) {
  expectRecordIsItsVersion(make<SyModuleSlew>());
}

}  // namespace
