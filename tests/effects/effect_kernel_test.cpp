// The delay and compressor kernels on their own, without a host, against the reference runs the
// module tests use: the same settings, the signal handed over as plain arrays, rendered in one
// block and in uneven pieces (1, 2, 3, ... frames), with one and with several steps a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "EffectTest.h"
#include "effects/DRCCompressorKernel.h"
#include "effects/DlyModulateKernel.h"
#include "effects/DlySimpleKernel.h"

namespace {

#include "EffectReference.inc"
#include "DelayReference.inc"

// n frames of the looping reference signal.
std::vector<float> signal(uint32_t n) {
  std::vector<float> v;
  for (uint32_t k = 0; k < n; ++k) v.push_back(kSignal[k % std::size(kSignal)]);
  return v;
}

// The signal through a mono kernel, in one block or in pieces of 1, 2, 3, ... frames.
template <class Kernel>
std::vector<float> render(Kernel& k, uint32_t n, OutputScale scale, uint32_t steps, bool whole) {
  const std::vector<float> in = signal(n);
  std::vector<float> out(n);
  for (uint32_t at = 0, piece = 1; at < n; at += piece, ++piece) {
    if (whole) piece = n;
    const uint32_t frames = at + piece <= n ? piece : n - at;
    k.processBlock(in.data() + at, out.data() + at, frames, 1, scale, steps);
  }
  return out;
}

struct SimpleSetting {
  uint32_t steps;
  float tick, level, offset, amount, millisec, feedback, timeshift, sync, dampen, speed;
  const float* head;
  const float* tail;
  uint32_t tailStart, n;
};
const SimpleSetting kSimpleSettings[] = {
    {1, 1.0f, 0.9f, 0.01f, 0.7f, 1.0f, 0.45f, 0.3f, 0.0f, 0.3f, 0.75f, kSimple1Head, kSimple1Tail,
     2030, 2070},
    {2, 0.5f, 1.25f, -0.02f, 0.6f, 3.0f, 0.7f, 0.5f, 1.0f, 1.0f, -1.5f, kSimple2Head, kSimple2Tail,
     1010, 1050},
};

TEST(DlySimpleKernel, TwoSettingsMatchTheReferenceAcrossTheSmoothingPass) {
  for (const SimpleSetting& s : kSimpleSettings) {
    for (bool whole : {true, false}) {
      DlySimpleKernel k;
      ASSERT_TRUE(k.ready());
      k.setRate(8000.0f);
      k.setTickDuration(s.tick);
      k.setAmount(s.amount);
      k.setMillisec(s.millisec);
      k.setFeedback(s.feedback);
      k.setTimeshift(s.timeshift);
      k.setSync(s.sync);
      k.setDampen(s.dampen);
      k.setSpeed(s.speed);
      const std::vector<float> y = render(k, s.n, {s.level, s.offset}, s.steps, whole);
      for (uint32_t j = 0; j < 40; ++j) {
        EXPECT_EQ(y[j], s.head[j]) << "steps " << s.steps << " frame " << j;
        EXPECT_EQ(y[s.tailStart + j], s.tail[j]) << "steps " << s.steps << " frame " << s.tailStart + j;
      }
    }
  }
}

// The length and the increment are kept between frames while what they depend on holds; a change
// of any of it between two frames takes effect at once. 1.25 ms at 8000 Hz is L = 10: three
// frames leave the position at 3, and the change decides where the fourth leaves it.
TEST(DlySimpleKernel, TheLengthAndIncrementFollowEveryChangeBetweenFrames) {
  const struct {
    const char* what;
    void (*change)(DlySimpleKernel&);
    uint32_t steps;
    float position;
  } cases[] = {
      {"nothing", [](DlySimpleKernel&) {}, 1, 4.0f},
      {"speed 0.5: two cells a frame", [](DlySimpleKernel& k) { k.setSpeed(0.5f); }, 1, 5.0f},
      {"millisec 0.5: L = 4", [](DlySimpleKernel& k) { k.setMillisec(0.5f); }, 1, 0.0f},
      {"mix rate 3200: L = 4", [](DlySimpleKernel& k) { k.setRate(3200.0f); }, 1, 0.0f},
      {"four steps a frame: L = 2", [](DlySimpleKernel&) {}, 4, 0.0f},
      {"synced to ticks of 0.4 ms: L = 4",
       [](DlySimpleKernel& k) {
         k.setSync(1.0f);
         k.setTickDuration(0.4f);
       },
       1, 0.0f},
  };
  for (const auto& c : cases) {
    DlySimpleKernel k;
    ASSERT_TRUE(k.ready());
    k.setRate(8000.0f);
    k.setMillisec(1.25f);
    float x = 0.0f, y = 0.0f;
    for (int f = 0; f < 3; ++f) k.processBlock(&x, &y, 1, 1, OutputScale{});
    ASSERT_EQ(k.position, 3.0f) << c.what;
    c.change(k);
    k.processBlock(&x, &y, 1, 1, OutputScale{}, c.steps);
    EXPECT_EQ(k.position, c.position) << c.what;
  }
}

struct ModulateSetting {
  uint32_t steps;
  float level, offset, amount, millisec, feedback, depth, speed, modAmount, dlyAmount, modFbkAmount;
  const float* expected;
  uint32_t n;
};
const ModulateSetting kModulateSettings[] = {
    {1, 0.9f, 0.01f, 0.8f, 2.0f, 0.6f, 0.5f, 300.0f, 0.7f, 0.5f, 0.3f, kModulate1,
     uint32_t(std::size(kModulate1))},
    {3, 1.0f, 0.0f, 1.0f, 2.0f, 0.9f, 1.7f, 20000.0f, 0.5f, 0.5f, 0.8f, kModulate2,
     uint32_t(std::size(kModulate2))},
};

TEST(DlyModulateKernel, TwoSettingsMatchTheReference) {
  for (const ModulateSetting& s : kModulateSettings) {
    for (bool whole : {true, false}) {
      DlyModulateKernel k;
      ASSERT_TRUE(k.ready());
      k.setRate(8000.0f);
      k.setAmount(s.amount);
      k.setMillisec(s.millisec);
      k.setFeedback(s.feedback);
      k.setDepth(s.depth);
      k.setSpeed(s.speed);
      k.setModAmount(s.modAmount);
      k.setDlyAmount(s.dlyAmount);
      k.setModFbkAmount(s.modFbkAmount);
      const std::vector<float> y = render(k, s.n, {s.level, s.offset}, s.steps, whole);
      for (uint32_t j = 0; j < s.n; ++j)
        EXPECT_EQ(y[j], s.expected[j]) << "steps " << s.steps << " frame " << j;
    }
  }
}

TEST(DRCCompressorKernel, AttackHoldAndReleaseMatchTheReference) {
  // The reference run in pieces of 1, 2, 3, ... frames, stereo smp (the same value on both
  // channels) against a mono side chain.
  DRCCompressorKernel::buildRmsWindow();
  DRCCompressorKernel k;
  k.setRate(48000.0f);
  k.setAmount(0.75f);
  constexpr uint32_t kN = 300;
  std::vector<float> ctl(kN, 0.0f), smp(2 * kN, 0.8f);
  for (uint32_t t = 0; t < 150; ++t) ctl[t] = 1.0f;
  std::vector<float> out(2 * kN), env(kN), gain(kN);
  testing::internal::CaptureStdout();  // the attack's console line
  for (uint32_t at = 0, piece = 1; at < kN; at += piece, ++piece) {
    const uint32_t frames = at + piece <= kN ? piece : kN - at;
    k.processBlock(smp.data() + 2 * at, 2, ctl.data() + at, 1, out.data() + 2 * at,
                   env.data() + at, gain.data() + at, frames, {double(0.9f), double(0.01f)},
                   OutputScale{}, OutputScale{});
  }
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.rfind("xxx comp ", 0), 0u) << console;

  std::vector<float> all;
  for (uint32_t t = 0; t < kN; ++t) {
    EXPECT_EQ(out[2 * t], out[2 * t + 1]) << t;
    all.insert(all.end(), {out[2 * t], env[t], gain[t]});
  }
  for (const CompressorPick& p : kCompressorPicks) {
    EXPECT_EQ(all[3 * p.step], p.smp) << p.step;
    EXPECT_EQ(all[3 * p.step + 1], p.env) << p.step;
    EXPECT_EQ(all[3 * p.step + 2], p.gain) << p.step;
  }
  EXPECT_EQ(fnv(all), kCompressorChecksum);
  EXPECT_EQ(k.state, kCompressorPicks[std::size(kCompressorPicks) - 1].state);
}

}  // namespace
