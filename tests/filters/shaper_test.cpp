// The waveshapers and the ring modulator: their ports, their curves to the bit at the points
// where a rounding or a limit decides, the fold of the bouncing shaper for every value, channel
// handling, and the ring modulator's direct block path.
#include <cmath>
#include <limits>

#include "ShaperTest.h"
#include "filters/SyModuleWSHardBounce.h"

namespace {

constexpr int32_t SE = SYPORT_MODE_SE, BE = SYPORT_MODE_BE;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(ShaperTest, EachClassDeclaresItsPortsAndDerivesFromTheModuleBaseAlone) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  const Row smp = {"smp", SE, -1, 1, 0}, drive = {"drive", BE, 1, 16, 1};
  const struct { const char* cls; std::vector<Row> inputs; } cases[] = {
      {"SyModuleWSTanh", {smp, drive}},
      {"SyModuleWSTanhAsym", {smp, {"drive", SE, 1, 16, 1}}},
      {"SyModuleWSSmoothStep", {smp, drive}},
      {"SyModuleWSSin", {smp, drive}},
      {"SyModuleWSHardClip", {smp, drive}},
      {"SyModuleWSHardBounce", {smp, drive, {"damping", BE, 0, 1, 1}}},
      {"SyModuleWSRingModulator", {smp, {"smp2", SE, -1, 1, 0}, {"amount", BE, 0, 1, 1}}},
  };
  for (const auto& c : cases) {
    SyModule* m = shaper(c.cls);
    ASSERT_EQ(m->numInputs, c.inputs.size()) << c.cls;
    for (uint32_t i = 0; i < m->numInputs; ++i) {
      const SyInput* in = m->inputs[i];
      const Row& r = c.inputs[i];
      EXPECT_STREQ(in->name->chars(), r.name) << c.cls << " " << i;
      EXPECT_EQ(in->mode, r.mode) << c.cls << " " << r.name;
      EXPECT_EQ(in->minResetValue, r.min) << c.cls << " " << r.name;
      EXPECT_EQ(in->maxResetValue, r.max) << c.cls << " " << r.name;
      EXPECT_EQ(in->resetValue, r.reset) << c.cls << " " << r.name;
      EXPECT_EQ(in->numChannels, 1u) << c.cls << " " << r.name;
      EXPECT_EQ(in->clampMode, SYINPUT_CLAMP_NONE) << c.cls << " " << r.name;
    }
    ASSERT_EQ(m->numOutputs, 1u) << c.cls;
    EXPECT_STREQ(m->outputs[0]->name->chars(), "smp");
    EXPECT_EQ(m->outputs[0]->mode, SE);
    EXPECT_EQ(m->outputs[0]->numChannels, 1u);

    // Only the operator entry of their own, and an is-a row of the class itself and SyModule.
    EXPECT_EQ(m->kroMethodGetNum(), 1u) << c.cls;
    int members = 0;
    for (int k = 0; k < 256; ++k) members += host.isa[m->classId][k] != 0;
    EXPECT_EQ(members, 2) << c.cls;
    EXPECT_TRUE(kroIsA(m, SyModule::sClassId)) << c.cls;
  }
}

struct CurveRow {
  const char* cls;
  float smp, drive, damping, level, offset;
  float expected;
};

struct RingRow {
  float smp, smp2, amount, level, offset;
  float expected;
};

// The expected outputs, from shaper_reference.py beside this file.
#include "ShaperReference.inc"

TEST_F(ShaperTest, CurvesPerSampleAndPerBlockMatchTheReference) {
  for (const CurveRow& r : kCurves) {
    SyModule* m = shaper(r.cls);
    set(m, "smp", r.smp);
    set(m, "drive", r.drive);
    if (m->numInputs == 3) set(m, "damping", r.damping);
    m->outputs[0]->setLevel(r.level);
    m->outputs[0]->setOffset(r.offset);
    EXPECT_EQ(step(m), r.expected) << r.cls << " smp " << r.smp << " drive " << r.drive;
    m->calcBlock(tick++, 4);
    for (int f = 0; f < 4; ++f) EXPECT_EQ(m->outputs[0]->buffer[f], r.expected) << r.cls << " " << f;
  }
}

TEST_F(ShaperTest, RingModulatorCrossFadesTheProductWithTheDrySignal) {
  for (const RingRow& r : kRing) {
    // Mono, and stereo with the row on both channels, so that the direct block path runs too.
    for (uint32_t channels : {1u, 2u}) {
      SyModule* m = shaper("SyModuleWSRingModulator");
      feed(m, "smp", {{r.smp, r.smp}}, channels);
      feed(m, "smp2", {{r.smp2, r.smp2}}, channels);
      set(m, "amount", r.amount);
      m->outputs[0]->setNumChannels(int32_t(channels));
      m->outputs[0]->setLevel(r.level);
      m->outputs[0]->setOffset(r.offset);
      EXPECT_EQ(step(m), r.expected) << r.smp << " " << r.smp2 << " " << r.amount;
      m->calcBlock(tick++, 3);
      for (uint32_t k = 0; k < 3 * channels; ++k)
        EXPECT_EQ(m->outputs[0]->buffer[k], r.expected) << r.amount << " " << channels << " " << k;
    }
  }
}

TEST_F(ShaperTest, DriveZeroGivesTheShapeOfZero) {
  // sin(pi / 4) = sqrt(2) / 2: 2 x 0.7071067811865476 - 1 = 0.41421356..., float32 0.414213568.
  const struct { const char* cls; float expected; } cases[] = {
      {"SyModuleWSTanh", 0.0f},       {"SyModuleWSTanhAsym", 0.0f},  {"SyModuleWSSmoothStep", 0.0f},
      {"SyModuleWSSin", 0.414213568f}, {"SyModuleWSHardClip", 0.0f}, {"SyModuleWSHardBounce", 0.0f},
  };
  for (const auto& c : cases) {
    SyModule* m = shaper(c.cls);
    set(m, "smp", 0.8f);
    set(m, "drive", 0.0f);
    EXPECT_EQ(step(m), c.expected) << c.cls;
  }
}

TEST_F(ShaperTest, OnlyTheAsymmetricTanhReadsItsDriveFrameByFrameInBlocks) {
  // drive 1, 2, 3, 4 over four frames of smp 0.25: the block-rate drive of the others keeps 1.
  const std::vector<TestFeed::Frame> drives = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  for (const char* cls : {"SyModuleWSTanhAsym", "SyModuleWSHardClip"}) {
    SyModule* perSample = shaper(cls);
    SyModule* block = shaper(cls);
    for (SyModule* m : {perSample, block}) {
      set(m, "smp", 0.25f);
      feed(m, "drive", drives);
    }
    const std::vector<float> samples = run(perSample, 4);
    block->calcBlock(tick++, 4);
    const bool perFrame = std::strcmp(cls, "SyModuleWSTanhAsym") == 0;
    for (int f = 0; f < 4; ++f) {
      const float expected = perFrame ? samples[f] : 0.25f;
      EXPECT_EQ(block->outputs[0]->buffer[f], expected) << cls << " " << f;
    }
    // Per sample the drive moves for every shaper: 0.25 x 4 clips to 1.
    if (!perFrame) {
      EXPECT_EQ(samples[3], 1.0f);
    }
  }
}

TEST_F(ShaperTest, StereoSignalsAreShapedPerChannelWithTheFirstChannelsParameters) {
  // HardClip with drive 2: 0.25 -> 0.5 on the left, -0.75 -> -1 on the right. The drive's second
  // channel (set, unused) would give 0.75 on the left.
  SyModule* m = shaper("SyModuleWSHardClip");
  feed(m, "smp", {{0.25f, -0.75f}}, 2);
  feed(m, "drive", {{2.0f, 3.0f}}, 2);
  EXPECT_EQ(step(m), 0.5f);
  EXPECT_EQ(m->outputs[0]->value[1], -1.0f);
  EXPECT_EQ(m->outputs[0]->numChannels, 1u);  // left as it was
}

TEST_F(ShaperTest, ASignalWithoutChannelsLeavesTheOutputUntouched) {
  for (const char* cls : kShapers) {
    SyModule* m = shaper(cls);
    m->outputs[0]->value[0] = 0.625f;
    input(m, "smp")->setNumChannels(0);
    EXPECT_EQ(step(m), 0.625f) << cls;
  }
}

TEST_F(ShaperTest, NotANumberComesOutAsNotANumber) {
  for (const char* cls : kShapers) {
    SyModule* m = shaper(cls);
    set(m, "smp", kNaN);
    EXPECT_TRUE(std::isnan(step(m))) << cls;
  }
}

// --- the bouncing shaper for every value -----------------------------------------------------------

TEST(HardBounce, InfiniteValuesStayOnTheEdgeTheyWentPast) {
  for (double a : {0.0, 0.5, 0.99999994039535522, 1.0}) {
    EXPECT_EQ(WSHardBounceKernel::bounce(HUGE_VAL, a), 1.0) << a;
    EXPECT_EQ(WSHardBounceKernel::bounce(-HUGE_VAL, a), -1.0) << a;
  }
}

TEST(HardBounce, HugeValuesFinishInsideTheRangeForEveryDamping) {
  // Damping 1 would take 10^300 rounds, and no rounds at all make progress past 2^54; just below
  // 1 each bounce keeps all but a 2^-24 part of the overshoot. Each call must finish and land
  // inside.
  for (double a : {0.0, 1e-30, 0.25, 0.999, 0.99999994039535522, 1.0}) {
    for (double x : {1e300, -1e300, 3.4e38 * 3.4e38, 1e7, -123456.75}) {
      const double y = WSHardBounceKernel::bounce(x, a);
      EXPECT_GE(y, -1.0) << x << " " << a;
      EXPECT_LE(y, 1.0) << x << " " << a;
    }
  }
  // Lossless, by hand: 2^51 + 1.5 is 1.5 beyond a whole number of periods of 4, and 1.5 folds to
  // 0.5 (the rounds alone would need 2^49 of them).
  EXPECT_EQ(WSHardBounceKernel::bounce(2251799813685249.5, 1.0), 0.5);
  EXPECT_EQ(WSHardBounceKernel::bounce(-2251799813685249.5, 1.0), -0.5);
}

TEST(HardBounce, NotANumberDampingPassesThrough) {
  EXPECT_TRUE(std::isnan(WSHardBounceKernel::bounce(1.5, std::nan(""))));
  EXPECT_EQ(WSHardBounceKernel::bounce(0.5, std::nan("")), 0.5);  // inside: no bounce at all
}

TEST_F(ShaperTest, TheBouncingShaperFinishesOnInfiniteSignals) {
  SyModule* m = shaper("SyModuleWSHardBounce");
  set(m, "smp", kInf);
  EXPECT_EQ(step(m), 1.0f);
  set(m, "smp", -kInf);
  EXPECT_EQ(step(m), -1.0f);
}

// --- the ring modulator's direct block path ------------------------------------------------------

class RingBlockTest : public ShaperTest {
 protected:
  // A stereo ring modulator fed by varying frames on both signals.
  SyModule* ring(uint32_t channels = 2) {
    SyModule* m = shaper("SyModuleWSRingModulator");
    feed(m, "smp", {{0.3f, -0.7f}, {0.9f, 0.15f}, {-0.45f, 1.0f}, {0.05f, -0.2f}}, channels);
    feed(m, "smp2", {{-0.6f, 0.35f}, {0.8f, -1.0f}, {0.125f, 0.55f}}, channels);
    m->outputs[0]->setNumChannels(int32_t(channels));
    m->outputs[0]->setLevel(2.0f);
    m->outputs[0]->setOffset(0.1f);
    return m;
  }
  static std::vector<float> block(SyModule* m, int32_t tick, uint32_t frames) {
    m->calcBlock(tick, int32_t(frames));
    const float* b = m->outputs[0]->buffer;
    return std::vector<float>(b, b + frames * m->outputs[0]->numChannels);
  }
};

TEST_F(RingBlockTest, TheDirectPathGivesWhatFrameByFrameGives) {
  // The module's force flag runs the default block compute on the same inputs.
  SyModule* direct = ring();
  SyModule* framed = ring();
  framed->setEnableForceSampleExactMode(1);
  for (float amount : {0.0f, 0.37f, 1.0f, 2.5f}) {
    set(direct, "amount", amount);
    set(framed, "amount", amount);
    EXPECT_EQ(block(direct, tick, 64), block(framed, tick, 64)) << amount;
    ++tick;
  }
  // And per sample, frame by frame.
  SyModule* perSample = ring();
  set(perSample, "amount", 0.37f);
  set(direct, "amount", 0.37f);
  direct->reset();
  const std::vector<float> b = block(direct, tick++, 12);
  for (uint32_t f = 0; f < 12; ++f) {
    EXPECT_EQ(step(perSample), b[2 * f]) << f;
    EXPECT_EQ(perSample->outputs[0]->value[1], b[2 * f + 1]) << f;
  }
}

TEST_F(RingBlockTest, AnAmountReadPerFrameOrAMonoPortTakesTheFrameByFramePath) {
  // amount 0, 1, 0, 1 ... per frame: forced sample-exact and fed by a block-rate output (the same
  // mode), the input carries each frame's own, which the direct path would not read.
  const std::vector<TestFeed::Frame> amounts = {{0, 0}, {1, 1}};
  SyModule* forced = ring();
  feed(forced, "amount", amounts, 1, SYPORT_MODE_BE);
  input(forced, "amount")->setEnableForceSampleExactMode(1);
  SyModule* perSample = ring();
  feed(perSample, "amount", amounts, 1, SYPORT_MODE_BE);
  const std::vector<float> b = block(forced, tick++, 8);
  for (uint32_t f = 0; f < 8; ++f) EXPECT_EQ(step(perSample), b[2 * f]) << f;

  // A mono module: the default path, still equal to per sample.
  SyModule* mono = ring(1);
  SyModule* monoSample = ring(1);
  const std::vector<float> m = block(mono, tick++, 8);
  for (uint32_t f = 0; f < 8; ++f) EXPECT_EQ(step(monoSample), m[f]) << f;
}

}  // namespace
