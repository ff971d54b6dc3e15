// The oscillator kernels on their own, without a host or ports: each phase oscillator's step and
// block loop against the independent references of its module, the restart a sync pulse makes,
// and the sine's free-running block.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "sources/OscPulsePureKernel.h"
#include "sources/OscPulsePureOversampleKernel.h"
#include "sources/OscSawPureKernel.h"
#include "sources/OscSawPureOversampleKernel.h"
#include "sources/OscSinePureKernel.h"
#include "sources/OscTriPureKernel.h"
#include "sources/OscTriPureOversampleKernel.h"

namespace {

#include "PureOscReference.inc"

constexpr int kFrames = 200;
// The settings of the reference runs: 440 Hz at 8000, smp level 0.9 and offset 0.01.
constexpr OutputScale kSmpScale{double(0.9f), double(0.01f)};
constexpr OutputScale kUnity{1.0, 0.0};

template <class Kernel>
Kernel referenceKernel() {
  Kernel k;
  k.reset();
  k.setVolume(0.75f);
  k.setPhaseOffset(0.1f);
  if constexpr (requires { k.setPulseWidth(0.05f); }) k.setPulseWidth(0.05f);
  k.setFrequency(440.0f, 8000.0f);
  return k;
}

template <class Kernel>
struct Reference;
#define REFERENCE(Kind)                                                \
  template <>                                                          \
  struct Reference<Osc##Kind##Kernel> {                                \
    static constexpr const float* smp = k##Kind##Smp;                  \
    static std::vector<int> wraps() {                                  \
      return std::vector<int>(std::begin(k##Kind##Wraps), std::end(k##Kind##Wraps)); \
    }                                                                  \
  }
REFERENCE(SinePure);
REFERENCE(PulsePure);
REFERENCE(PulsePureOversample);
REFERENCE(TriPure);
REFERENCE(TriPureOversample);
REFERENCE(SawPure);
REFERENCE(SawPureOversample);
#undef REFERENCE

template <class Kernel>
class PhaseKernelTest : public ::testing::Test {};

using Kernels = ::testing::Types<OscSinePureKernel, OscPulsePureKernel, OscPulsePureOversampleKernel,
                                 OscTriPureKernel, OscTriPureOversampleKernel, OscSawPureKernel,
                                 OscSawPureOversampleKernel>;
TYPED_TEST_SUITE(PhaseKernelTest, Kernels);

// Whether frame k of the reference wraps.
bool wrapsAt(const std::vector<int>& wraps, int k) {
  for (int w : wraps)
    if (w == k) return true;
  return false;
}

TYPED_TEST(PhaseKernelTest, StepsGiveTheReferenceSamplesAndWraps) {
  using Ref = Reference<TypeParam>;
  TypeParam kernel = referenceKernel<TypeParam>();
  const std::vector<int> wraps = Ref::wraps();
  for (int k = 0; k < kFrames; ++k) {
    bool wrapped = false;
    ASSERT_EQ(kSmpScale(kernel.process(false, 1, wrapped)), Ref::smp[k]) << k;
    ASSERT_EQ(wrapped, wrapsAt(wraps, k)) << k;
  }
}

// Blocks of uneven sizes, the sync input silent: the same samples, the wraps on the sync output.
TYPED_TEST(PhaseKernelTest, TheBlockLoopContinuesTheStepsAcrossBlocks) {
  using Ref = Reference<TypeParam>;
  TypeParam kernel = referenceKernel<TypeParam>();
  const std::vector<int> wraps = Ref::wraps();
  const float silence = 0.0f;
  float smp[kFrames];
  float sync[kFrames];
  int start = 0;
  for (int n : {1, 63, 0, 136}) {
    kernel.processBlock(&silence, 0, {}, smp + start, kSmpScale, sync + start, kUnity, uint32_t(n));
    start += n;
  }
  ASSERT_EQ(start, kFrames);
  for (int k = 0; k < kFrames; ++k) {
    ASSERT_EQ(smp[k], Ref::smp[k]) << k;
    ASSERT_EQ(sync[k], wrapsAt(wraps, k) ? 1.0f : 0.0f) << k;
  }
}

// A pulse at frame 50 restarts the phase there: from then on the reference from its start, and
// the pulse itself (or a wrap) on the sync output, scaled by its level and offset.
TYPED_TEST(PhaseKernelTest, ASyncPulseRestartsThePhaseInItsOwnFrame) {
  using Ref = Reference<TypeParam>;
  const std::vector<int> wraps = Ref::wraps();
  std::vector<float> pulse(kFrames, 0.0f);
  pulse[50] = 0.5f;
  const OscKernel::SyncTest positive{false, 0.0f};
  const OutputScale syncScale{2.0, 0.25};
  TypeParam kernel = referenceKernel<TypeParam>();
  float smp[kFrames];
  float sync[kFrames];
  kernel.processBlock(pulse.data(), 1, positive, smp, kSmpScale, sync, syncScale, kFrames);
  for (int k = 0; k < kFrames; ++k) {
    const int since = k < 50 ? k : k - 50;
    ASSERT_EQ(smp[k], Ref::smp[since]) << k;
    const float passed = wrapsAt(wraps, since) ? 1.0f : pulse[size_t(k)];
    ASSERT_EQ(sync[k], float(double(passed) * 2.0 + 0.25)) << k;
  }
  // The single step restarts the same way.
  TypeParam stepped = referenceKernel<TypeParam>();
  bool wrapped = false;
  for (int k = 0; k < 37; ++k) stepped.process(false, 1, wrapped);
  ASSERT_EQ(kSmpScale(stepped.process(true, 1, wrapped)), Ref::smp[0]);
  ASSERT_EQ(kSmpScale(stepped.process(false, 1, wrapped)), Ref::smp[1]);
}

// Zero-crossing sync compares with the value the input held before the block: with -1 there, a
// run of positive values restarts at every frame, a negative one never.
TYPED_TEST(PhaseKernelTest, ZeroCrossingSyncComparesSignsWithThePreviousValue) {
  using Ref = Reference<TypeParam>;
  const OscKernel::SyncTest crossing{true, -1.0f};
  std::vector<float> values(40, 0.25f);
  for (size_t k = 20; k < 40; ++k) values[k] = -0.25f;
  TypeParam kernel = referenceKernel<TypeParam>();
  float smp[40];
  float sync[40];
  kernel.processBlock(values.data(), 1, crossing, smp, kSmpScale, sync, kUnity, 40);
  // The last restart is at frame 19; frame 20 is the step after it.
  for (int k = 0; k < 40; ++k) ASSERT_EQ(smp[k], Ref::smp[k < 20 ? 0 : k - 19]) << k;
}

TEST(SineKernelTest, TheFreeRunningBlockGivesTheReferenceAndCarriesThePhase) {
  OscSinePureKernel kernel = referenceKernel<OscSinePureKernel>();
  float smp[kFrames];
  kernel.processFreeRunning(smp, kSmpScale, kFrames);
  for (int k = 0; k < kFrames; ++k) ASSERT_EQ(smp[k], kSinePureBlockSmp[k]) << k;
  // The phase at the block's end, wrapped: 200 increments of 2 pi x 0.055, 11 cycles.
  const double unwrapped = 0.1 + 200 * (440.0 / 8000.0 * OscKernel::kTwoPi);
  EXPECT_NEAR(kernel.phase, unwrapped - 0.1 - 11 * OscKernel::kTwoPi, 1e-9);
  EXPECT_GE(kernel.phase, 0.0);
  EXPECT_LT(kernel.phase, OscKernel::kTwoPi);
}

}  // namespace

namespace {

// The per-sample step sets the frequency every sample and the kernel keeps the quotient while
// frequency and mix rate hold: each of them changing, and an increment set directly in between,
// must still give the step its own increment. Phases in cycles, by hand.
TEST(PhaseKernelIncrementTest, TheIncrementFollowsFrequencyMixRateAndADirectIncrement) {
  OscSawPureKernel k;
  k.reset();
  bool wrapped = false;
  const struct { float hz, rate; double increment; double phase; } steps[] = {
      {1000.0f, 8000.0f, 0.0, 0.125},  {1000.0f, 8000.0f, 0.0, 0.25},
      {1000.0f, 16000.0f, 0.0, 0.3125}, {2000.0f, 16000.0f, 0.0, 0.4375},
      {0.0f, 0.0f, 0.25, 0.6875},      {2000.0f, 16000.0f, 0.0, 0.8125},
  };
  for (const auto& s : steps) {
    if (s.rate > 0.0f) k.setFrequency(s.hz, s.rate);
    else k.setIncrement(s.increment);
    k.process(false, 1, wrapped);
    EXPECT_EQ(k.phase, s.phase) << s.hz << " " << s.rate;
  }
}

}  // namespace
