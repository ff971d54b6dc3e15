// The triggered sample player, worked out by hand on an array of squares (frame i holds i^2 on
// the left and -i^2 on the right, so that every interpolated value is easy to check): one-shot
// end, loop with its wrap, speeds 0.5 and 2, start and end, retrigger, the position output, per
// sample and in blocks; its record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "SourceFixture.h"
#include "sources/SamplerKernel.h"
#include "sources/SyModuleSampler.h"

namespace {

StandInFloatArray squares() {
  StandInFloatArray fa(16);
  for (int i = 0; i < 8; ++i) {
    fa.storage[2 * i] = float(i * i);
    fa.storage[2 * i + 1] = -float(i * i);
  }
  fa.elements = fa.storage.data();
  return fa;
}

struct Setting {
  const char* name;
  int loop;
  float speed, start, end;
  std::vector<float> trigger;  // per frame, looped
  std::vector<float> left;     // expected per frame; the right channel is its negative
};

const Setting kSettings[] = {
    // Speed 1 one-shot: frames 0 ... 7, then silence.
    {"OneShotEnds", 0, 1.0f, 0.0f, 1.0f, {1.0f}, {0, 1, 4, 9, 16, 25, 36, 49, 0, 0}},
    // Half speed: every other value halfway between two frames; the last frame has no next one
    // within the array and holds (49 at position 7.5).
    {"HalfSpeed", 0, 0.5f, 0.0f, 1.0f, {1.0f},
     {0, 0.5f, 1, 2.5f, 4, 6.5f, 9, 12.5f, 16, 20.5f, 25, 30.5f, 36, 42.5f, 49, 49, 0}},
    // Double speed: frames 0, 2, 4, 6, then past the end.
    {"DoubleSpeed", 0, 2.0f, 0.0f, 1.0f, {1.0f}, {0, 4, 16, 36, 0}},
    // Start 0.25 and end 0.75 of 8 frames: frames 2 ... 5, looped; at half speed position 5.5
    // interpolates towards the loop's start (25 + (4 - 25) / 2).
    {"LoopHalfSpeed", 1, 0.5f, 0.25f, 0.75f, {1.0f},
     {4, 6.5f, 9, 12.5f, 16, 20.5f, 25, 14.5f, 4, 6.5f}},
    // Double speed in the same loop: 2, 4, then 6 wraps to 2.
    {"LoopDoubleSpeed", 1, 2.0f, 0.25f, 0.75f, {1.0f}, {4, 16, 4, 16, 4}},
    // A retrigger at frame 3 (after the trigger fell at frame 2) starts again at frame 0.
    {"Retrigger", 0, 1.0f, 0.0f, 1.0f, {1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {0, 1, 4, 0, 1, 4, 9, 16, 25, 36, 49, 0}},
    // Nothing before the first trigger, and an empty range plays nothing.
    {"WaitsForItsTrigger", 0, 1.0f, 0.0f, 1.0f, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 4}},
    {"EmptyRange", 1, 1.0f, 0.5f, 0.5f, {1.0f}, {0, 0, 0}},
};

class SamplerTest : public SourceFixture {
 protected:
  SyModuleSampler* sampler(const Setting& s, StandInFloatArray& fa) {
    auto* m = make<SyModuleSampler>();
    m->setSamples(&fa);
    m->setLoop(s.loop);
    input(m, "speed")->setResetValue(s.speed);
    input(m, "start")->setResetValue(s.start);
    input(m, "end")->setResetValue(s.end);
    drive(m, "trigger", s.trigger);
    return m;
  }
};

TEST_F(SamplerTest, PlaysAsWorkedOutByHand) {
  StandInFloatArray fa = squares();
  for (const Setting& s : kSettings) {
    std::vector<float> expected;
    for (float l : s.left) expected.insert(expected.end(), {l, l == 0.0f ? 0.0f : -l});
    const int n = int(s.left.size());
    for (const int block : {0, 1, 3, 64}) {
      SyModuleSampler* m = sampler(s, fa);
      EXPECT_EQ(block == 0 ? renderSamples(m, n) : renderBlocks(m, n, block), expected)
          << s.name << ", block " << block;
    }
  }
}

TEST_F(SamplerTest, ReportsItsPositionAsAFractionOfTheArray) {
  StandInFloatArray fa = squares();
  const Setting& s = kSettings[2];  // double speed, one-shot
  for (const int block : {0, 2}) {
    SyModuleSampler* m = sampler(s, fa);
    const int n = int(s.left.size());
    EXPECT_EQ(block == 0 ? renderSamples(m, n, 1) : renderBlocks(m, n, block, 1),
              (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.0f}));
  }
}

TEST_F(SamplerTest, DetachingAndResettingStopIt) {
  StandInFloatArray fa = squares();
  SyModuleSampler* m = sampler(kSettings[0], fa);
  renderSamples(m, 3);
  m->setSamples(nullptr);
  EXPECT_EQ(renderSamples(m, 2), (std::vector<float>{0, 0, 0, 0}));  // the trigger stays high: no new edge
  StandInFloatArray one(1, 0.5f);
  m->setSamples(&one);
  EXPECT_EQ(m->kernel.samples, nullptr);

  // A reset keeps the frames attached and waits for the next trigger (the feed restarts high).
  m->setSamples(&fa);
  m->reset();
  EXPECT_EQ(renderSamples(m, 2), (std::vector<float>{0, 0, 1, -1}));
}

TEST(SamplerKernel, SettersKeepItInRange) {
  SamplerKernel k;
  k.setSpeed(-1.0f);
  EXPECT_EQ(k.speed, 0.0f);
  k.setSpeed(std::numeric_limits<float>::infinity());
  EXPECT_EQ(k.speed, SamplerKernel::kMaxSpeed);
  k.setSpeed(std::nanf(""));
  EXPECT_EQ(k.speed, 0.0f);
  k.setStart(std::nanf(""));
  EXPECT_EQ(k.start, 0.0f);
  k.setEnd(std::nanf(""));
  EXPECT_EQ(k.end, 1.0f);
  k.setEnd(-3.0f);
  EXPECT_EQ(k.end, 0.0f);
}

TEST_F(SamplerTest, RecordKeepsTheLoopSwitch) {
  auto* m = make<SyModuleSampler>();
  EXPECT_EQ(m->getLoop(), 0);
  m->setLoop(5);
  EXPECT_EQ(m->getLoop(), 1);
  ByteStream s;
  EXPECT_EQ(m->saveStream(&s), 1);
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{1, 0, 1}));
  auto* copy = make<SyModuleSampler>();
  EXPECT_EQ(copy->readStream(&s), 1);
  EXPECT_EQ(copy->getLoop(), 1);
  ByteStream older;
  older.bytes = {0, 0};
  EXPECT_EQ(copy->readStream(&older), 0);
}

}  // namespace
