// Ladders computed as vector lanes (FltMoog1Kernel::processBlocks) against the same ladders
// computed one by one by their own block loop, each on its own stretch of the random sequence:
// every output bit, the state left in each kernel and the stream's end must agree, for groups of
// every size around the vectors' and batches' widths, mono and stereo, SSE2 and AVX2, in uneven
// blocks. The lanes differ in mode, cutoff, resonance, output scale and signal; one of them runs
// away (and restarts), one decays into numbers below the denormal guard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/Rand15.h"
#include "filters/FltMoog1Kernel.h"

namespace {

// Frames per block call: odd sizes split the loops' chunks of draws at odd places.
const std::vector<uint32_t> kSchedule = {1, 31, 33, 64, 500, 3, 97};

constexpr float kLoud[] = {1.0f, -1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 0.999f, -0.5f, 0.0f};
constexpr uint32_t kRunawayLane = 1;
constexpr uint32_t kDecayLane = 2;

void setUp(FltMoog1Kernel& k, uint32_t lane) {
  k.reset();
  if (lane == kRunawayLane) {
    // The highest cutoff and resonance with a full-scale square: the loop runs away.
    k.setFreq(1.0f);
    k.setQ(1.0f);
    return;
  }
  constexpr float kFreqs[] = {0.06f, 0.2f, 0.5f, 0.9f, 0.01f, 0.33f, 0.75f, 0.12f, 0.45f};
  constexpr float kQs[] = {0.5f, 0.9f, 0.0f, 1.0f, 0.3f, 0.7f, 0.6f, 0.2f, 0.8f, 0.4f, 0.95f};
  k.setType(float(lane % 3));
  k.setFreq(kFreqs[lane % std::size(kFreqs)]);
  k.setQ(kQs[lane % std::size(kQs)]);
}

OutputScale scaleOf(uint32_t lane) { return {0.5 + 0.125 * (lane % 5), 0.01 * double(lane % 3)}; }

// Channel ch of the lane's signal at a frame.
float signal(uint32_t lane, uint32_t ch, uint32_t frame) {
  if (lane == kRunawayLane) return kLoud[(frame + 4 * ch) % std::size(kLoud)];
  if (lane == kDecayLane && frame >= 40) {
    // Silence with specks below the guard's grid, denormal floats among them.
    const float specks[] = {0.0f, 1e-41f, -3e-39f, 1e-30f, 0.0f, -1e-42f};
    return specks[(frame + ch) % std::size(specks)];
  }
  const uint32_t period = 37 + 5 * lane + 11 * ch;
  const float top = 0.3f + 0.05f * float(lane % 12);
  const float phase = float(frame % period) / float(period);
  return top * (phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase);
}

struct Render {
  std::vector<FltMoog1Kernel> kernels;
  std::vector<uint32_t> streams;
  std::vector<std::vector<float>> out;
};

// count lanes of `channels` channels through the schedule, alone or side by side.
Render render(uint32_t count, uint32_t channels, bool sideBySide, FltMoog1Kernel::Vectors vectors) {
  uint32_t frames = 0;
  for (uint32_t n : kSchedule) frames += n;
  Render r;
  r.kernels.resize(count);
  std::vector<std::vector<float>> in(count);
  for (uint32_t l = 0; l < count; ++l) {
    setUp(r.kernels[l], l);
    r.streams.push_back(rand15Skip(1, 1000u * l + 7u));
    for (uint32_t f = 0; f < frames; ++f)
      for (uint32_t ch = 0; ch < channels; ++ch) in[l].push_back(signal(l, ch, f));
    r.out.emplace_back(frames * channels, -7.0f);
  }
  uint32_t at = 0;
  for (uint32_t n : kSchedule) {
    std::vector<FltMoog1Kernel::Lane> lanes;
    for (uint32_t l = 0; l < count; ++l) {
      const float* src = in[l].data() + at * channels;
      float* dst = r.out[l].data() + at * channels;
      if (sideBySide) {
        lanes.push_back({&r.kernels[l], src, dst, scaleOf(l), &r.streams[l]});
      } else {
        setRand15Stream(&r.streams[l]);
        r.kernels[l].processBlock(src, dst, n, channels, scaleOf(l));
        setRand15Stream(nullptr);
      }
    }
    if (sideBySide) FltMoog1Kernel::processBlocks(lanes.data(), count, n, channels, vectors);
    at += n;
  }
  return r;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameKernel(const FltMoog1Kernel& a, const FltMoog1Kernel& b, uint32_t channels,
                      const char* what) {
  EXPECT_TRUE(sameBits(a.p, b.p) && sameBits(a.k, b.k) && sameBits(a.r, b.r)) << what;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const FltMoog1Kernel::Ladder& x = a.ladder[ch];
    const FltMoog1Kernel::Ladder& y = b.ladder[ch];
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what << " channel " << ch;
  }
}

TEST(FltMoog1Lanes, LaddersAsVectorLanesGiveTheBitsOfLaddersComputedAlone) {
  const struct {
    const char* name;
    FltMoog1Kernel::Vectors vectors;
  } sets[] = {{"SSE2", FltMoog1Kernel::Vectors::kSse2},
              {"AVX2", FltMoog1Kernel::Vectors::kAvx2},
              {"best", FltMoog1Kernel::Vectors::kBest}};
  // Around one vector, one batch and several batches of either width.
  const uint32_t counts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 40};
  for (const auto& set : sets) {
    if (set.vectors == FltMoog1Kernel::Vectors::kAvx2 && !FltMoog1Kernel::hasAvx2()) continue;
    for (uint32_t channels = 1; channels <= 2; ++channels) {
      for (uint32_t count : counts) {
        const std::string what = std::string(set.name) + ", " + std::to_string(count) + " x " +
                                 std::to_string(channels) + " channels";
        const Render alone = render(count, channels, false, set.vectors);
        const Render lanes = render(count, channels, true, set.vectors);
        for (uint32_t l = 0; l < count; ++l) {
          const std::string lane = what + ", lane " + std::to_string(l);
          ASSERT_EQ(lanes.out[l].size(), alone.out[l].size());
          EXPECT_EQ(std::memcmp(lanes.out[l].data(), alone.out[l].data(),
                                alone.out[l].size() * sizeof(float)),
                    0)
              << lane;
          expectSameKernel(lanes.kernels[l], alone.kernels[l], channels, lane.c_str());
          EXPECT_EQ(lanes.streams[l], alone.streams[l]) << lane;
        }
      }
    }
  }
}

TEST(FltMoog1Lanes, TheCasesReachWhatTheyAreMeantTo) {
  // The runaway lane restarts (its ladder falls back to silence at some frame) and the decaying
  // lane's stages end below the guard, exact zeros: otherwise the comparison above proves less.
  const Render alone = render(kDecayLane + 1, 1, false, FltMoog1Kernel::Vectors::kBest);
  uint32_t restarts = 0;
  const std::vector<float>& runaway = alone.out[kRunawayLane];
  for (size_t f = 0; f < runaway.size(); ++f)
    if (runaway[f] == float(scaleOf(kRunawayLane).offset)) ++restarts;
  EXPECT_GT(restarts, 0u);
  const FltMoog1Kernel::Ladder& decayed = alone.kernels[kDecayLane].ladder[0];
  EXPECT_EQ(decayed.y4, 0.0f);
  EXPECT_EQ(decayed.y1, 0.0f);
}

TEST(FltMoog1Lanes, NoFramesOrNoLanesChangeNothing) {
  FltMoog1Kernel k;
  setUp(k, 2);
  uint32_t stream = 5;
  const float in[2] = {0.5f, 0.5f};
  float out[2] = {-7.0f, -7.0f};
  FltMoog1Kernel::Lane lane{&k, in, out, OutputScale{}, &stream};
  FltMoog1Kernel::processBlocks(&lane, 1, 0, 1);
  FltMoog1Kernel::processBlocks(&lane, 0, 2, 1);
  EXPECT_EQ(stream, 5u);
  EXPECT_EQ(out[0], -7.0f);
  FltMoog1Kernel fresh;
  setUp(fresh, 2);
  expectSameKernel(k, fresh, 2, "untouched");
}

}  // namespace
