// Properties every waveshaper and the ring modulator keep: silence gives silence (the sine
// shaper its documented constant), extreme parameters give finite values within the curves'
// bounds, block evaluation equals per-sample evaluation, and a reset module renders like a new one.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "ShaperTest.h"

namespace {

using ShaperPropertyTest = ShaperTest;

bool isRing(const char* cls) { return std::strcmp(cls, "SyModuleWSRingModulator") == 0; }

// The parameter inputs of a class: all but the signal(s).
std::vector<const char*> parameters(const char* cls) {
  if (isRing(cls)) return {"amount"};
  if (std::strcmp(cls, "SyModuleWSHardBounce") == 0) return {"drive", "damping"};
  return {"drive"};
}

// A varied signal over the whole range and a little beyond it.
const std::vector<TestFeed::Frame> kSignal = {
    {0.0f, 0.0f},   {0.3f, -0.2f}, {-0.95f, 0.6f}, {1.0f, -1.0f}, {0.05f, 0.8f},
    {-0.4f, 0.0f},  {1.2f, -1.3f}, {0.7f, 0.25f},  {-0.1f, 0.9f},
};

TEST_F(ShaperPropertyTest, SilenceGivesSilenceOrTheSineShapersConstant) {
  // python3: f32(2 * math.sin((0.5 * 3.141592653589793) * 0.5) - 1) = 0.414213568
  for (const char* cls : kShapers) {
    const float expected = std::strcmp(cls, "SyModuleWSSin") == 0 ? 0.414213568f : 0.0f;
    SyModule* m = shaper(cls);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(step(m), expected) << cls;
    m->calcBlock(tick++, 64);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(m->outputs[0]->buffer[k], expected) << cls << " " << k;
  }
}

TEST_F(ShaperPropertyTest, ExtremeParametersGiveFiniteValuesWithinTheCurvesBounds) {
  // The ring modulator's signals stay within their range: the product of two huge signals
  // overflows a float, as it should. The drive shapers take huge signals too.
  const float extremes[] = {-FLT_MAX, -1e30f, -16.0f, -1e-30f, 0.0f, 1e-30f, 1.0f, 16.0f, 1e30f, FLT_MAX};
  const float signals[] = {-FLT_MAX, -1e30f, -1.0f, -1e-30f, 0.0f, 0.5f, 1.0f, 3e38f};
  for (const char* cls : kShapers) {
    // TanhAsym's curve reaches down to about -e (u = -1).
    const float bound = std::strcmp(cls, "SyModuleWSTanhAsym") == 0 ? 2.72f : 1.0f;
    for (const char* p : parameters(cls)) {
      for (float e : extremes) {
        SyModule* m = shaper(cls);
        set(m, p, e);
        for (float s : signals) {
          if (isRing(cls) && std::fabs(s) > 1.0f) continue;
          set(m, "smp", s);
          if (isRing(cls)) set(m, "smp2", -s);
          const float y = step(m);
          EXPECT_TRUE(std::isfinite(y)) << cls << " " << p << " " << e << " smp " << s;
          EXPECT_LE(std::fabs(y), bound) << cls << " " << p << " " << e << " smp " << s;
        }
      }
    }
  }
}

TEST_F(ShaperPropertyTest, BlockEvaluationEqualsPerSampleEvaluation) {
  for (uint32_t channels : {1u, 2u}) {
    for (const char* cls : kShapers) {
      SyModule* perSample = shaper(cls);
      SyModule* block = shaper(cls);
      for (SyModule* m : {perSample, block}) {
        feed(m, "smp", kSignal, channels);
        if (isRing(cls)) feed(m, "smp2", {{0.5f, -0.25f}, {-0.9f, 1.0f}, {0.125f, 0.75f}}, channels);
        set(m, parameters(cls)[0], isRing(cls) ? 0.6f : 3.5f);
        m->outputs[0]->setNumChannels(int32_t(channels));
        m->outputs[0]->setLevel(0.75f);
        m->outputs[0]->setOffset(-0.05f);
      }
      block->calcBlock(tick++, 27);
      for (uint32_t f = 0; f < 27; ++f) {
        step(perSample);
        for (uint32_t ch = 0; ch < channels; ++ch)
          EXPECT_EQ(block->outputs[0]->buffer[f * channels + ch], perSample->outputs[0]->value[ch])
              << cls << " frame " << f << " ch " << ch;
      }
    }
  }
}

TEST_F(ShaperPropertyTest, AResetModuleRendersLikeANewOne) {
  for (const char* cls : kShapers) {
    SyModule* used = shaper(cls);
    SyModule* fresh = shaper(cls);
    for (SyModule* m : {used, fresh}) {
      feed(m, "smp", kSignal);
      if (isRing(cls)) feed(m, "smp2", {{-0.3f, 0.0f}, {0.8f, 0.0f}});
      set(m, parameters(cls)[0], isRing(cls) ? 0.4f : 2.0f);
    }
    run(used, 5);
    used->calcBlock(tick++, 7);
    used->reset();
    fresh->reset();
    EXPECT_EQ(run(used, 12), run(fresh, 12)) << cls;
  }
}

}  // namespace
