// The clock's edges on the frames its tempo gives: beat k rises in the first frame c with
// c x bpm >= k x 60 x R, worked out here in integers, over ten minutes at an uneven tempo for the
// beat, multiplied and divided outputs (and the falls, half a pulse later); then swing, stop and
// go, reset and a tempo change against frames worked out by hand, and the module in blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "control/ClockKernel.h"
#include "control/SyModuleClock.h"
#include "support/ModuleFixture.h"

namespace {

struct Edges {
  std::vector<uint64_t> rises[3], falls[3];
};

// The edges of the three outputs over n frames, with run and reset as given per frame.
template <class RunAt, class ResetAt>
Edges edgesOf(ClockKernel& k, uint64_t n, RunAt runAt, ResetAt resetAt) {
  Edges e;
  float last[3] = {0, 0, 0};
  for (uint64_t f = 0; f < n; ++f) {
    const ClockKernel::Frame y = k.process(runAt(f), resetAt(f), 1);
    const float v[3] = {y.beat, y.mul, y.div};
    for (int o = 0; o < 3; ++o) {
      if (v[o] > last[o]) e.rises[o].push_back(f);
      if (v[o] < last[o]) e.falls[o].push_back(f);
      last[o] = v[o];
    }
  }
  return e;
}

// ceil(a / b) for whole numbers.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

TEST(ClockKernel, EdgesLandOnTheFramesTheTempoGives) {
  // 133 bpm at 44100 Hz: a beat is 60 x 44100 / 133 = 19894.7... frames; pulse j of a series of
  // p pulses a beat rises at ceil(j x 2646000 / (133 p)) and falls at ceil((2j + 1) x 2646000 /
  // (2 x 133 p)).
  constexpr uint64_t kRate = 44100, kBpm = 133, kFrames = 600 * kRate, kBeat = 60 * kRate;
  ClockKernel k;
  k.init(float(kRate));
  k.setBpm(float(kBpm));
  k.setMul(3.0f);
  k.setDiv(4.0f);
  const Edges e = edgesOf(k, kFrames, [](uint64_t) { return 1.0f; }, [](uint64_t) { return 0.0f; });
  // Pulses a beat: 1 (beat), 3 (mul), 1/4 (div) as num / den.
  const uint64_t num[3] = {1, 3, 1}, den[3] = {1, 1, 4};
  const char* names[3] = {"beat", "mul", "div"};
  for (int o = 0; o < 3; ++o) {
    SCOPED_TRACE(names[o]);
    std::vector<uint64_t> rises, falls;
    for (uint64_t j = 0;; ++j) {
      const uint64_t r = ceilDiv(j * kBeat * den[o], kBpm * num[o]);
      if (r >= kFrames) break;
      rises.push_back(r);
      const uint64_t f = ceilDiv((2 * j + 1) * kBeat * den[o], 2 * kBpm * num[o]);
      if (f < kFrames) falls.push_back(f);
    }
    ASSERT_EQ(e.rises[o].size(), rises.size());
    ASSERT_EQ(e.falls[o].size(), falls.size());
    for (size_t j = 0; j < rises.size(); ++j) ASSERT_EQ(e.rises[o][j], rises[j]) << "rise " << j;
    for (size_t j = 0; j < falls.size(); ++j) ASSERT_EQ(e.falls[o][j], falls[j]) << "fall " << j;
  }
  EXPECT_EQ(e.rises[2].size(), 333u);  // ten minutes of bars: 1330 beats
}

TEST(ClockKernel, SwingStopAndResetByHand) {
  // 120 bpm at 8000 Hz: a beat is 4000 frames, a pulse of mul 2 is 2000; swing 0.25 starts the
  // odd pulses 500 frames late, each high for half a pulse (1000 frames).
  ClockKernel k;
  k.init(8000.0f);
  k.setBpm(120.0f);
  k.setMul(2.0f);
  k.setDiv(2.0f);
  k.setSwing(0.25f);
  Edges e = edgesOf(k, 9000, [](uint64_t) { return 1.0f; }, [](uint64_t) { return 0.0f; });
  EXPECT_EQ(e.rises[0], (std::vector<uint64_t>{0, 4000, 8000}));
  EXPECT_EQ(e.falls[0], (std::vector<uint64_t>{2000, 6000}));
  EXPECT_EQ(e.rises[1], (std::vector<uint64_t>{0, 2500, 4000, 6500, 8000}));
  EXPECT_EQ(e.falls[1], (std::vector<uint64_t>{1000, 3500, 5000, 7500}));
  EXPECT_EQ(e.rises[2], (std::vector<uint64_t>{0, 8000}));
  EXPECT_EQ(e.falls[2], (std::vector<uint64_t>{4000}));

  // Stopped for frames 1000 ... 1299: every output low, the position held (1000 frames into
  // beat 0, past the first pulse's high half), so the beat rises again at 1300 and falls at 2300,
  // the second pulse rises at 2300, beat 1 starts at 4300. A reset in frame 5500 (1200 frames
  // into beat 1: beat high, first pulse low) starts beat 0 there: the pulse rises, the beat stays
  // high and falls 2000 frames later, at 7500.
  k.setSwing(0.0f);
  k.reset();
  e = edgesOf(
      k, 9000, [](uint64_t f) { return f >= 1000 && f < 1300 ? 0.0f : 1.0f; },
      [](uint64_t f) { return f == 5500 ? 1.0f : 0.0f; });
  EXPECT_EQ(e.rises[0], (std::vector<uint64_t>{0, 1300, 4300}));
  EXPECT_EQ(e.falls[0], (std::vector<uint64_t>{1000, 2300, 7500}));
  EXPECT_EQ(e.rises[1], (std::vector<uint64_t>{0, 2300, 4300, 5500, 7500}));
  EXPECT_EQ(e.falls[1], (std::vector<uint64_t>{1000, 3300, 5300, 6500, 8500}));
}

TEST(ClockKernel, TempoChangeKeepsThePositionInTheBeat) {
  // 120 bpm at 8000 Hz for 1000 frames (a quarter beat), then 240 bpm: the rest of the beat takes
  // 3000 / 2 = 1500 frames, so beat 1 rises at 2500 and beat 2 at 4500.
  ClockKernel k;
  k.init(8000.0f);
  k.setBpm(120.0f);
  std::vector<uint64_t> rises;
  float last = 0.0f;
  for (uint64_t f = 0; f < 5000; ++f) {
    if (f == 1000) k.setBpm(240.0f);
    const float y = k.process(1.0f, 0.0f, 1).beat;
    if (y > last) rises.push_back(f);
    last = y;
  }
  EXPECT_EQ(rises, (std::vector<uint64_t>{0, 2500, 4500}));
}

TEST(ClockKernel, SettersKeepTheirRanges) {
  ClockKernel k;
  k.setBpm(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.bpm, 120.0f);
  k.setBpm(1e9f);
  EXPECT_EQ(k.bpm, ClockKernel::kMaxBpm);
  k.setBpm(0.0f);
  EXPECT_EQ(k.bpm, ClockKernel::kMinBpm);
  k.setMul(2.6f);
  EXPECT_EQ(k.mul, 3);
  k.setDiv(1e30f);
  EXPECT_EQ(k.div, ClockKernel::kMaxDiv);
  k.setSwing(2.0f);
  EXPECT_EQ(k.swing, ClockKernel::kMaxSwing);
}

class ClockModule : public ModuleFixture {};

TEST_F(ClockModule, DividedOutputInBlocksLandsOnTheTempo) {
  // 120 bpm at 48000 Hz, div 4: a bar of 96000 frames; its rises at 96000 k.
  auto* m = make<SyModuleClock>(48000.0f);
  input(m, "div")->setResetValue(4.0f);
  const std::vector<float> div = renderBlocks(m, 400000, 1000, SyModuleClock::kOutDiv);
  std::vector<size_t> rises;
  for (size_t f = 0; f < div.size(); ++f)
    if (div[f] == 1.0f && (f == 0 || div[f - 1] == 0.0f)) rises.push_back(f);
  EXPECT_EQ(rises, (std::vector<size_t>{0, 96000, 192000, 288000, 384000}));
}

TEST_F(ClockModule, RecordIsItsVersion) {
  expectRecordIsItsVersion(make<SyModuleClock>());
}

}  // namespace
