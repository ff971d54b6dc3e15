// The LFO against its description (LfoReference.inc, from make_lfo_reference.py): every shape,
// unipolar, offset, width, resets, a rate below the counter's unit, one above half the mix rate,
// and the clock sync (x2, div3 with a reset, a tempo change, sync off); the same through the
// module per sample and in blocks, drawing from the shared generator. Then the rate over a long
// render: sine 2 Hz at 48 kHz for 600 s rises through 0 in frame 24000 k and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "control/LFOKernel.h"
#include "control/SyModuleLFO.h"
#include "dsp/Rand15.h"
#include "support/ModuleFixture.h"

namespace {

#include "LfoReference.inc"

// One-frame pulses at the listed frames, for n frames.
std::vector<float> pulsesAt(const std::vector<int>& frames, size_t n) {
  std::vector<float> v(n, 0.0f);
  for (int f : frames) v[size_t(f)] = 1.0f;
  return v;
}

void expectSameBits(const std::vector<float>& got, const std::vector<float>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t f = 0; f < want.size(); ++f)
    ASSERT_EQ(std::memcmp(&got[f], &want[f], sizeof(float)), 0)
        << name << " frame " << f << ": " << got[f] << ", expected " << want[f];
}

void setUp(LFOKernel& k, const LfoCase& c) {
  k.init(c.rate);
  k.setFrequency(c.frequency);
  k.setShape(c.shape);
  k.setWidth(c.width);
  k.setPhaseOffset(c.offset);
  k.setUnipolar(c.unipolar);
  k.setSync(c.sync);
}

TEST(LFOKernel, FollowsItsDescription) {
  for (const LfoCase& c : kLfoCases) {
    LFOKernel k;
    setUp(k, c);
    const std::vector<float> clock = pulsesAt(c.clocks, c.out.size());
    const std::vector<float> reset = pulsesAt(c.resets, c.out.size());
    uint32_t state = 1;
    std::vector<float> got;
    for (size_t f = 0; f < c.out.size(); ++f) got.push_back(k.process(clock[f], reset[f], rand15Next(state), 1));
    expectSameBits(got, c.out, c.name);
  }
}

TEST(LFOKernel, SettersKeepTheirRanges) {
  LFOKernel k;
  k.init(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.rate, 8000.0f);
  k.setFrequency(1e9f);
  EXPECT_EQ(k.frequency, 4000.0f);
  k.setFrequency(-3.0f);
  EXPECT_EQ(k.frequency, 0.0f);
  k.setShape(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.shape, LFOKernel::kSine);
  k.setShape(4.6f);
  EXPECT_EQ(k.shape, LFOKernel::kSampleHold);
  k.setShape(1e30f);
  EXPECT_EQ(k.shape, LFOKernel::kSampleHold);
  k.setSync(-1.0f);
  EXPECT_EQ(k.sync, 0);
  k.setWidth(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.width, 0.5f);
  k.setPhaseOffset(1.0f);
  EXPECT_EQ(k.offset, 0.0);
}

// A change of mix rate keeps the phase where it was.
TEST(LFOKernel, MixRateChangeKeepsThePhase) {
  LFOKernel k;
  k.init(8000.0f);
  k.setFrequency(100.0f);
  for (int f = 0; f < 20; ++f) k.process(0.0f, 0.0f, 0, 1);  // 20 x 100 / 8000 = 0.25 of a cycle
  EXPECT_EQ(k.phase(), 0.25);
  k.setRate(48000.0f);
  k.setFrequency(100.0f);
  EXPECT_EQ(k.phase(), 0.25);
  for (int f = 0; f < 120; ++f) k.process(0.0f, 0.0f, 0, 1);  // 120 x 100 / 48000 = 0.25
  EXPECT_EQ(k.phase(), 0.5);
}

// One call that stands for several periods moves the phase by all of them.
TEST(LFOKernel, StepsMoveThePhaseByAllTheirPeriods) {
  LFOKernel k;
  k.init(48000.0f);
  k.setFrequency(2.0f);
  k.process(0.0f, 0.0f, 0, 4000000000u);  // 4e9 x 2 / 48000 cycles: 166666 and 2/3
  EXPECT_EQ(k.phase(), 2.0 / 3.0);
}

TEST(LFOKernel, SineAtTwoHertzRisesThroughZeroOnTheExactFrames) {
  constexpr uint32_t kRate = 48000, kSeconds = 600, kFrames = kRate * kSeconds;
  LFOKernel k;
  k.init(float(kRate));
  k.setFrequency(2.0f);
  std::vector<uint32_t> rises;
  float last = k.process(0.0f, 0.0f, 0, 1);
  EXPECT_EQ(last, 0.0f);
  for (uint32_t f = 1; f < kFrames; ++f) {
    const float y = k.process(0.0f, 0.0f, 0, 1);
    if (last < 0.0f && y >= 0.0f) rises.push_back(f);
    last = y;
  }
  ASSERT_EQ(rises.size(), 1199u);
  for (uint32_t j = 0; j < rises.size(); ++j) ASSERT_EQ(rises[j], 24000u * (j + 1)) << "rise " << j;
}

class LFOModule : public ModuleFixture {};

TEST_F(LFOModule, PerSampleAndInBlocksFollowTheDescription) {
  for (const LfoCase& c : kLfoCases) {
    for (int block : {0, 1, 7, 256}) {
      SCOPED_TRACE(std::string(c.name) + (block == 0 ? " per sample" : " in blocks of " + std::to_string(block)));
      auto* m = make<SyModuleLFO>(c.rate);
      input(m, "rate")->setResetValue(c.frequency);
      input(m, "shape")->setResetValue(c.shape);
      input(m, "width")->setResetValue(c.width);
      input(m, "phase")->setResetValue(c.offset);
      input(m, "polarity")->setResetValue(c.unipolar);
      input(m, "sync")->setResetValue(c.sync);
      drive(m, "clock", pulsesAt(c.clocks, c.out.size()));
      drive(m, "reset", pulsesAt(c.resets, c.out.size()));
      setRand15State(1);
      const int n = int(c.out.size());
      const std::vector<float> got = block == 0 ? renderSamples(m, n) : renderBlocks(m, n, block);
      expectSameBits(got, c.out, c.name);
      // One draw a frame, whatever the shape.
      EXPECT_EQ(rand15State(), rand15Skip(1, uint64_t(n)));
    }
  }
}

TEST_F(LFOModule, OutputLevelAndOffsetApply) {
  auto* m = make<SyModuleLFO>(8000.0f);
  input(m, "rate")->setResetValue(100.0f);
  input(m, "shape")->setResetValue(2.0f);  // saw up: -1 at the start
  m->outputs[0]->setLevel(0.5f);
  m->outputs[0]->setOffset(2.0f);
  const std::vector<float> got = renderBlocks(m, 3, 3);
  EXPECT_EQ(got[0], 1.5f);
  EXPECT_EQ(got[1], float(0.5 * double(float(2.0 * 0.0125 - 1.0)) + 2.0));
}

TEST_F(LFOModule, RecordIsItsVersion) {
  expectRecordIsItsVersion(make<SyModuleLFO>());
}

}  // namespace
