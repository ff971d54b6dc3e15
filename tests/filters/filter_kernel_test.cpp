// The filter kernels on their own, without a host, against the reference tables the module tests
// use: the same settings, the signal handed over as plain arrays, rendered in one block, in
// uneven pieces and frame by frame, mono and interleaved stereo. Every test runs in a process of
// its own, so the shared random source starts where the tables' replay starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "FilterSignal.h"
#include "TablesTaken.h"
#include "dsp/Rand15.h"
#include "filters/EQ3Kernel.h"
#include "filters/Flt303Kernel.h"
#include "filters/FltBiquadRBJKernel.h"
#include "filters/FltMoog1Kernel.h"
#include "filters/FltPhaser6StKernel.h"

namespace {

#include "FilterReference.inc"
#include "PhaserEqReference.inc"

constexpr uint32_t kN = uint32_t(std::size(kInput));
// The reference tables' output level and offset.
constexpr OutputScale kReferenceScale{double(0.9f), double(0.01f)};

// The signal and kInput2 interleaved, left first.
std::vector<float> stereoInput() {
  std::vector<float> in;
  for (uint32_t k = 0; k < kN; ++k) {
    in.push_back(kInput[k]);
    in.push_back(kInput2[k]);
  }
  return in;
}

// frames frames of `channels` channels through the kernel in pieces of 1, 2, 3, ... frames (one
// piece of all of them with `whole`): the pieces must not matter.
template <class Kernel>
std::vector<float> render(Kernel& k, const float* in, uint32_t frames, uint32_t channels,
                          OutputScale scale, bool whole) {
  std::vector<float> out(frames * channels);
  for (uint32_t at = 0, piece = 1; at < frames; at += piece, ++piece) {
    if (whole) piece = frames;
    const uint32_t n = at + piece <= frames ? piece : frames - at;
    k.processBlock(in + at * channels, out.data() + at * channels, n, channels, scale);
  }
  return out;
}

void expectSame(const std::vector<float>& got, const float* expected, const char* what) {
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << what << " sample " << k;
}

// Each run once with a table and once without (every table taken), from the same draws: the same
// references.
template <class Kernel, class Run>
void withAndWithoutTable(const Run& run) {
  const uint32_t start = rand15State();
  for (bool table : {true, false}) {
    setRand15State(start);
    SCOPED_TRACE(table ? "with a table" : "without a table");
    std::optional<TablesTaken<Kernel>> taken;
    if (!table) taken.emplace();
    Kernel k;
    ASSERT_EQ(k.keepsTable(), table);
    run(k);
  }
}

// The settings of kBiquadRuns, one run per type in table order: dbgain 9, freq 0.3, q 0.4.
void biquadRuns(bool whole, bool table = true) {
  std::optional<TablesTaken<FltBiquadRBJKernel>> taken;
  if (!table) taken.emplace();
  for (int type = 0; type < 7; ++type) {
    FltBiquadRBJKernel k;
    ASSERT_EQ(k.keepsTable(), table);
    k.init(8000.0f);
    k.setType(float(type));
    k.setGain(9.0f);
    k.setFreq(0.3f);
    k.setQ(0.4f);
    expectSame(render(k, kInput, kN, 1, kReferenceScale, whole), kBiquadRuns[type], "biquad");
  }
}

TEST(FltBiquadRBJKernel, TheSevenResponsesInOneBlockMatchTheReference) { biquadRuns(true); }
TEST(FltBiquadRBJKernel, TheSevenResponsesInPiecesMatchTheReference) { biquadRuns(false); }
TEST(FltBiquadRBJKernel, WithoutATableTheSevenResponsesMatchTheReference) {
  const uint32_t start = rand15State();
  biquadRuns(true, false);
  setRand15State(start);
  biquadRuns(false, false);
}

TEST(FltBiquadRBJKernel, StereoKeepsAHistoryPerChannel) {
  FltBiquadRBJKernel k;
  k.init(8000.0f);
  k.setFreq(0.4f);
  k.setQ(0.6f);
  const std::vector<float> in = stereoInput();
  expectSame(render(k, in.data(), kN, 2, OutputScale{}, false), kBiquadStereo, "stereo");
}

// Cutoff, gain and rate moved between blocks and back again: the filter keeps derived values
// while its inputs hold, and must drop them at every change, including a return to a setting it
// had before.
TEST(FltBiquadRBJKernel, FollowsEveryChangeOfCutoffGainAndRate) {
  withAndWithoutTable<FltBiquadRBJKernel>([](FltBiquadRBJKernel& k) {
    k.init(8000.0f);
    k.setType(5.0f);
    k.setQ(0.4f);
    std::vector<float> out(kN);
    for (uint32_t at = 0, step = 0; at < kN; at += kBiquadSweepPiece, ++step) {
      const BiquadSweepStep& s = kBiquadSweepSteps[step % std::size(kBiquadSweepSteps)];
      k.setFreq(s.freq);
      k.setGain(s.dbgain);
      k.setRate(s.mixRate);
      const uint32_t n = at + kBiquadSweepPiece <= kN ? kBiquadSweepPiece : kN - at;
      k.processBlock(kInput + at, out.data() + at, n, 1, kReferenceScale);
    }
    expectSame(out, kBiquadSweep, "sweep");
  });
}

// The settings of kMoogRuns, in its order.
struct MoogSetting { float type, freq, q; };
constexpr MoogSetting kMoogSettings[] = {
    {0, 0.25f, 0.9f}, {1, 0.25f, 0.9f}, {2, 0.25f, 0.9f}, {0, 0.8f, 0.3f}};

void moogRuns(bool whole) {
  for (int r = 0; r < 4; ++r) {
    FltMoog1Kernel k;
    k.setType(kMoogSettings[r].type);
    k.setFreq(kMoogSettings[r].freq);
    k.setQ(kMoogSettings[r].q);
    expectSame(render(k, kInput, kN, 1, kReferenceScale, whole), kMoogRuns[r], "ladder");
  }
}

TEST(FltMoog1Kernel, TheThreeModesInOneBlockMatchTheReference) { moogRuns(true); }
TEST(FltMoog1Kernel, TheThreeModesInPiecesMatchTheReference) { moogRuns(false); }

TEST(FltMoog1Kernel, StereoKeepsALadderPerChannel) {
  FltMoog1Kernel k;
  k.setFreq(0.3f);
  k.setQ(0.7f);
  const std::vector<float> in = stereoInput();
  expectSame(render(k, in.data(), kN, 2, OutputScale{}, true), kMoogStereo, "stereo");
}

TEST(FltMoog1Kernel, ARunawayLadderRestartsFromSilence) {
  FltMoog1Kernel k;
  k.setFreq(1.0f);
  k.setQ(1.0f);
  std::vector<float> in;
  for (uint32_t j = 0; j < kN; ++j) in.push_back(kLoud[j % std::size(kLoud)]);
  expectSame(render(k, in.data(), kN, 1, OutputScale{}, false), kMoogRunaway, "runaway");
}

// The settings of kTb303Runs: freq 0.5, q 0.85, a trigger high from the start, envdecay 0.05,
// envmod 0.8 and then 0.
void tb303Runs(bool whole, bool table = true) {
  std::optional<TablesTaken<Flt303Kernel>> taken;
  if (!table) taken.emplace();
  const float envmods[] = {0.8f, 0.0f};
  for (int r = 0; r < 2; ++r) {
    Flt303Kernel k;
    ASSERT_EQ(k.keepsTable(), table);
    k.init(8000.0f);
    k.setFreq(0.5f);
    k.setQ(0.85f);
    k.setTrigger(1.0f);
    k.setEnvMod(envmods[r]);
    k.setEnvDecay(0.05f);
    expectSame(render(k, kInput, kN, 1, kReferenceScale, whole), kTb303Runs[r], "303");
  }
}

TEST(Flt303Kernel, TheSweepInOneBlockMatchesTheReference) { tb303Runs(true); }
TEST(Flt303Kernel, TheSweepInPiecesMatchesTheReference) { tb303Runs(false); }
TEST(Flt303Kernel, WithoutATableTheSweepMatchesTheReference) {
  const uint32_t start = rand15State();
  tb303Runs(true, false);
  setRand15State(start);
  tb303Runs(false, false);
}

TEST(Flt303Kernel, StereoKeepsAHistoryPerChannel) {
  Flt303Kernel k;
  k.init(8000.0f);
  k.setFreq(0.6f);
  k.setQ(0.5f);
  k.setTrigger(1.0f);
  k.setEnvMod(1.0f);
  k.setEnvDecay(0.1f);
  const std::vector<float> in = stereoInput();
  expectSame(render(k, in.data(), kN, 2, OutputScale{}, false), kTb303Stereo, "stereo");
}

// Resonance, depth, decay and rate moved between blocks and back again: the filter keeps derived
// values while its inputs hold, and must drop them at every change, including a return to a
// setting it had before.
TEST(Flt303Kernel, FollowsEveryChangeOfResonanceDepthDecayAndRate) {
  withAndWithoutTable<Flt303Kernel>([](Flt303Kernel& k) {
    k.init(8000.0f);
    k.setFreq(0.5f);
    k.setTrigger(1.0f);
    const uint32_t frames = uint32_t(std::size(kTb303Sweep));
    std::vector<float> in(frames), out(frames);
    for (uint32_t n = 0; n < frames; ++n) in[n] = kInput[n % kN];
    for (uint32_t at = 0, step = 0; at < frames; at += kTb303SweepPiece, ++step) {
      const Tb303SweepStep& s = kTb303SweepSteps[step % std::size(kTb303SweepSteps)];
      k.setQ(s.q);
      k.setEnvMod(s.envmod);
      k.setEnvDecay(s.envdecay);
      k.setRate(s.mixRate);
      const uint32_t n = at + kTb303SweepPiece <= frames ? kTb303SweepPiece : frames - at;
      k.processBlock(in.data() + at, out.data() + at, n, 1, kReferenceScale);
    }
    expectSame(out, kTb303Sweep, "sweep");
  });
}

TEST(FltPhaser6StKernel, TheSweepMatchesTheReferenceInPiecesAndFrameByFrame) {
  for (bool whole : {false, true}) {
    FltPhaser6StKernel k;
    k.setRate(8000.0f);
    k.setFreqLo(300.0f);
    k.setFreqHi(2500.0f);
    k.setFeedback(0.7f);
    k.setLfoRate(40.0f);
    k.setDepth(0.9f);
    const std::vector<float> y =
        render(k, kSignal.data(), uint32_t(kSignal.size()), 1, OutputScale{}, whole);
    expectSame(y, kPhaserAOutputs, "phaser");
    EXPECT_EQ(k.lfoPhase, kPhaserALfoPhase);
  }
}

// The settings of the equaliser's reference outputs.
struct EQ3Case {
  float mixRate, freqLo, freqHi, gainLo, gainMid, gainHi;
  const float (&expected)[10];
};
const EQ3Case kEQ3Cases[] = {
    {44100.0f, 300.0f, 3000.0f, 1.5f, 0.5f, 2.0f, kEqAOutputs},
    {8000.0f, 880.0f, 5000.0f, 1.0f, 0.0f, 0.0f, kEqBOutputs},
};

TEST(EQ3Kernel, TheBandsMatchTheReference) {
  for (const EQ3Case& c : kEQ3Cases) {
    for (bool whole : {false, true}) {
      EQ3Kernel k;
      k.setRate(c.mixRate);
      k.setFreqLo(c.freqLo);
      k.setFreqHi(c.freqHi);
      k.setGainLo(c.gainLo);
      k.setGainMid(c.gainMid);
      k.setGainHi(c.gainHi);
      const std::vector<float> y =
          render(k, kSignal.data(), uint32_t(kSignal.size()), 1, OutputScale{}, whole);
      expectSame(y, c.expected, "eq");
    }
  }
}

TEST(EQ3Kernel, StereoChannelsKeepTheirOwnPoles) {
  // The signal on the left and its negation on the right: the cascades are linear apart from the
  // tiny term every first pole takes, so the right channel stays close to minus the left, and
  // the left is exactly the mono reference.
  const EQ3Case& c = kEQ3Cases[0];
  EQ3Kernel k;
  k.setRate(c.mixRate);
  k.setFreqLo(c.freqLo);
  k.setFreqHi(c.freqHi);
  k.setGainLo(c.gainLo);
  k.setGainMid(c.gainMid);
  k.setGainHi(c.gainHi);
  std::vector<float> in;
  for (float x : kSignal) {
    in.push_back(x);
    in.push_back(-x);
  }
  const std::vector<float> y = render(k, in.data(), uint32_t(kSignal.size()), 2, OutputScale{}, false);
  for (size_t f = 0; f < kSignal.size(); ++f) {
    EXPECT_EQ(y[2 * f], c.expected[f]) << f;
    EXPECT_NEAR(y[2 * f + 1], -c.expected[f], 1e-6) << f;
  }
}

}  // namespace
