// The mixer and the panner against their descriptions (MixingReference.inc, from
// make_reference.py): the mixer's sums with mono and stereo inputs, the panner's equal-power gains
// at the ends, the centre and between; per sample and in blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mixing/PanKernel.h"
#include "mixing/SyModuleMix4.h"
#include "mixing/SyModulePan.h"
#include "support/ModuleFixture.h"

namespace {

#include "MixingReference.inc"

// Renders the mixer and the panner through their ports and compares the output with the reference
// tables; the panner's gain function is also tested directly. Block size 0 selects per-sample
// evaluation, any other value the block path. Stereo results are interleaved, left before right,
// and the expected vectors are built in that order. The table-driven module tests make a new
// module for each block size, so no run inherits state from another.
class MixPan : public ModuleFixture {
 protected:
  std::vector<float> render(SyModule* m, int n, int block) {
    return block == 0 ? renderSamples(m, n) : renderBlocks(m, n, block);
  }
};

TEST_F(MixPan, TheMixerSumsItsInputsAMonoOneOnBothChannels) {
  std::vector<float> expected;
  for (const auto& frame : kMixOut) expected.insert(expected.end(), {frame[0], frame[1]});
  // With three frames to render, 2 does not divide the length and 64 exceeds it, so the block path
  // is also tried where blocks and length do not match.
  for (const int block : {0, 1, 2, 64}) {
    auto* m = make<SyModuleMix4>();
    const char* names[] = {"smp1", "smp2", "smp3", "smp4"};
    const char* levels[] = {"level1", "level2", "level3", "level4"};
    for (int i = 0; i < 4; ++i) {
      std::vector<float> l, r;
      for (const auto& frame : kMixIn[i]) {
        l.push_back(frame[0]);
        r.push_back(frame[1]);
      }
      // A mono input is fed the left column alone; the expected sums then carry it on both
      // channels.
      if (kMixStereo[i]) driveStereo(m, names[i], l, r);
      else drive(m, names[i], l);
      input(m, levels[i])->setResetValue(kMixLevels[i]);
    }
    input(m, "master")->setResetValue(kMixMaster);
    EXPECT_EQ(render(m, 3, block), expected) << "block " << block;
  }
}

TEST_F(MixPan, AMonoMixerOutputMixesTheLeftChannels) {
  auto* m = make<SyModuleMix4>();
  m->outputs[0]->setNumChannels(1);
  driveStereo(m, "smp1", {0.5f}, {-0.5f});
  drive(m, "smp2", {0.25f});
  // 0.5 + 0.25 = 0.75. The right channel's -0.5 is ignored; averaging the stereo pair first would
  // give 0.25.
  EXPECT_EQ(render(m, 1, 0), (std::vector<float>{0.75f}));
  EXPECT_EQ(render(m, 2, 2), (std::vector<float>{0.75f, 0.75f}));
}

TEST(PanKernel, EqualPowerGains) {
  for (const PanCase& c : kPanCases) {
    const float left = float(PanKernel::process(kPanSmp, c.pan, 0));
    const float right = float(PanKernel::process(kPanSmp, c.pan, 1));
    EXPECT_FLOAT_EQ(left, c.left) << "pan " << c.pan;
    EXPECT_FLOAT_EQ(right, c.right) << "pan " << c.pan;
    const double l = PanKernel::gain(c.pan, 0), r = PanKernel::gain(c.pan, 1);
    // Equal power means the squared gains add up to 1. At the centre both are equal, so each is
    // about 0.7071, or -3.01 dB.
    EXPECT_NEAR(l * l + r * r, 1.0, 1e-15) << "pan " << c.pan;
    // A gain of 0 has no finite decibel value, so hard right is left out here.
    if (l > 0.0) {
      EXPECT_NEAR(20.0 * std::log10(l), c.leftDb, 1e-5) << "pan " << c.pan;
    }
  }
  // Exactly one side at the ends, exactly alike at the centre.
  EXPECT_EQ(PanKernel::gain(-1.0f, 1), 0.0);
  // Exact on purpose: a cosine of a rounded pi/2 gives about 6e-17 rather than 0, which would leak
  // into the silent side.
  EXPECT_EQ(PanKernel::gain(1.0f, 0), 0.0);
  EXPECT_EQ(PanKernel::gain(-1.0f, 0), 1.0);
  EXPECT_EQ(PanKernel::gain(0.0f, 0), PanKernel::gain(0.0f, 1));
  // A NaN pan counts as centre.
  EXPECT_EQ(PanKernel::gain(std::nanf(""), 0), PanKernel::gain(0.0f, 0));
}

TEST_F(MixPan, ThePannerPlacesMonoAndKeepsStereoSides) {
  std::vector<float> pans, expected;
  for (const PanCase& c : kPanCases) {
    pans.push_back(c.pan);
    expected.insert(expected.end(), {c.left, c.right});
  }
  const int n = int(pans.size());
  for (const int block : {0, 1, 5}) {
    auto* m = make<SyModulePan>();
    drive(m, "smp", {kPanSmp});
    drive(m, "pan", pans);
    const std::vector<float> got = render(m, n, block);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], expected[k]) << "block " << block << ", value " << k;

    // A stereo signal hard left keeps only its left channel, hard right only its right one.
    auto* s = make<SyModulePan>();
    driveStereo(s, "smp", {0.5f, 0.5f}, {-0.25f, -0.25f});
    drive(s, "pan", {-1.0f, 1.0f});
    // Frame 0 is hard left: 0.5 stays and the right side is silenced. Frame 1 is hard right: only
    // -0.25 stays. Folding the sides together would give 0.25 instead. The pan changes between
    // frames, so the block path must read it for each frame.
    EXPECT_EQ(render(s, 2, block), (std::vector<float>{0.5f, 0.0f, 0.0f, -0.25f})) << "block " << block;
  }
}

}  // namespace
