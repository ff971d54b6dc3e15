// The amplifier against its description (MixingReference.inc, from make_reference.py): linear and
// exponential responses at the ends and the middle of the control, mono and stereo, per sample
// and in blocks; its record.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "mixing/SyModuleVCA.h"
#include "mixing/VCAKernel.h"
#include "support/ByteStream.h"
#include "support/ModuleFixture.h"

namespace {

#include "MixingReference.inc"

TEST(VCAKernel, LinearAndExponentialResponses) {
  VCAKernel k;
  k.setGain(kVcaGain);
  for (const VcaCase& c : kVcaCases) {
    k.setLinear(c.linear != 0);
    // The kernel's result is narrowed to float and then compared exactly, with no tolerance, so a
    // change in rounding fails here too.
    EXPECT_EQ(float(k.process(kVcaSmp, c.cv)), c.out) << "linear " << c.linear << ", cv " << c.cv;
  }
}

TEST(VCAKernel, NaNControlsCloseIt) {
  VCAKernel k;
  // A NaN gain is stored as 0 and an oversized one as kMaxGain, so the stored gain stays finite.
  k.setGain(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.gain, 0.0f);
  k.setGain(1e30f);
  EXPECT_EQ(k.gain, VCAKernel::kMaxGain);
  // With gain 1 and signal 0.5, the zeros expected below can only come from the NaN control, not
  // from a closed gain.
  k.setGain(1.0f);
  EXPECT_EQ(k.process(0.5f, std::numeric_limits<float>::quiet_NaN()), 0.0);
  k.setLinear(false);
  EXPECT_EQ(k.process(0.5f, std::numeric_limits<float>::quiet_NaN()), 0.0);
}

class VCAModule : public ModuleFixture {};

TEST_F(VCAModule, ControlScalesTheSignalPerSampleAndInBlocks) {
  for (const bool linear : {true, false}) {
    std::vector<float> cvs, expected;
    for (const VcaCase& c : kVcaCases)
      if ((c.linear != 0) == linear) {
        // Controls and expected frames are gathered in the same order, so frame k of the render
        // answers to control k.
        cvs.push_back(c.cv);
        // Stereo from init: the mono signal and control reach both channels of the output.
        expected.insert(expected.end(), {c.out, c.out});
      }
    // Block 0 selects the per-sample render; 1 and 4 are block lengths.
    for (const int block : {0, 1, 4}) {
      // A new module for each pass, so nothing carries over from the previous render.
      auto* m = make<SyModuleVCA>();
      m->setLinear(linear ? 1 : 0);
      input(m, "gain")->setResetValue(kVcaGain);
      drive(m, "smp", {kVcaSmp});
      drive(m, "cv", cvs);
      const int n = int(cvs.size());
      EXPECT_EQ(block == 0 ? renderSamples(m, n) : renderBlocks(m, n, block), expected)
          << (linear ? "linear" : "exponential") << ", block " << block;
    }
  }
}

TEST_F(VCAModule, AStereoOutputTakesBothChannelsOrTheMonoOneTwice) {
  // The block of 3 is longer than the 2 frames rendered.
  for (const int block : {0, 3}) {
    auto* m = make<SyModuleVCA>();
    m->outputs[0]->setNumChannels(2);
    driveStereo(m, "smp", {0.5f, -0.25f}, {0.125f, 1.0f});
    drive(m, "cv", {0.5f});
    auto* mono = make<SyModuleVCA>();
    mono->outputs[0]->setNumChannels(2);
    drive(mono, "smp", {0.5f, -0.25f});
    drive(mono, "cv", {0.5f});
    auto render = [&](SyModule* x) { return block == 0 ? renderSamples(x, 2) : renderBlocks(x, 2, block); };
    // Interleaved left and right, at control 0.5: frame 0 is 0.5 * 0.5 = 0.25 and 0.125 * 0.5 =
    // 0.0625, frame 1 is -0.125 and 0.5. Neither gain nor response is set, so this also pins their
    // defaults.
    EXPECT_EQ(render(m), (std::vector<float>{0.25f, 0.0625f, -0.125f, 0.5f}));
    EXPECT_EQ(render(mono), (std::vector<float>{0.25f, 0.25f, -0.125f, -0.125f}));
  }
}

TEST_F(VCAModule, RecordKeepsTheResponse) {
  auto* m = make<SyModuleVCA>();
  EXPECT_EQ(m->getLinear(), 1);
  // Moves away from the default of 1, so that the 0 read back by the copy must come from the
  // record.
  m->setLinear(0);
  ByteStream s;
  EXPECT_EQ(m->saveStream(&s), 1);
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{1, 0, 0}));
  auto* copy = make<SyModuleVCA>();
  EXPECT_EQ(copy->readStream(&s), 1);
  EXPECT_EQ(copy->getLinear(), 0);
  ByteStream older;
  older.bytes = {0, 0};
  // A record that is refused returns 0 and leaves the response as it was, here the 0 from the
  // first read, not the default 1.
  EXPECT_EQ(copy->readStream(&older), 0);
  EXPECT_EQ(copy->getLinear(), 0);
}

}  // namespace
