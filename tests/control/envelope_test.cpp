// The envelope against its description (ControlReference.inc, from make_reference.py): stage
// lengths in frames at two rates, the sustain level, a gate shorter than the attack, a retrigger
// in the release continuing from its level, zero times; the same through the module per sample
// and in blocks; its record.
#include <gtest/gtest.h>

#include <vector>

#include "control/EnvADSRKernel.h"
#include "control/SyModuleEnvADSR.h"
#include "support/ByteStream.h"
#include "support/ModuleFixture.h"

namespace {

#include "ControlReference.inc"

// Expands the case's runs into one gate value per frame, so {1, 3} then {0, 2} (value, frames)
// would give 1 1 1 0 0. The length of the result is also the number of frames a case is rendered
// for.
std::vector<float> gateOf(const EnvCase& c) {
  std::vector<float> g;
  for (const EnvRun& r : c.gate) g.insert(g.end(), size_t(r.frames), r.value);
  return g;
}

// Both vectors are indexed by frame and must be equally long: expectCase takes its frame count
// from level and reads eoc up to it.
struct Rendered {
  std::vector<float> level, eoc;
};

// Checks a render against the case: the stage ends, the single trigger, the sampled levels.
void expectCase(const EnvCase& c, const Rendered& r) {
  SCOPED_TRACE(c.name);
  const int n = int(r.level.size());
  // -1 means the stage end was not found, and is then what the case has to expect.
  int peak = -1, sustain = -1;
  for (int f = 0; f < n && peak < 0; ++f)
    if (r.level[f] == 1.0f) peak = f;
  // Searching starts after the peak, since a rising attack can pass through the sustain level too.
  // Without a peak the loop does not run and sustain stays -1.
  for (int f = peak + 1; peak >= 0 && f < n && sustain < 0; ++f)
    if (r.level[f] == c.sustain) sustain = f;
  EXPECT_EQ(peak, c.peakFrame);
  EXPECT_EQ(sustain, c.sustainFrame);
  for (int f = 0; f < n; ++f) {
    // Written as two comparisons that must hold, so a NaN level fails as well.
    ASSERT_TRUE(r.level[f] >= 0.0f && r.level[f] <= 1.0f) << "frame " << f;
    // Comparing all frames, not just eocFrame, also catches a second or a misplaced trigger.
    ASSERT_EQ(r.eoc[f], f == c.eocFrame ? 1.0f : 0.0f) << "frame " << f;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(r.level[c.checked[k]], c.levels[k]) << "frame " << c.checked[k];
}

TEST(EnvADSRKernel, FollowsItsDescription) {
  for (const EnvCase& c : kEnvCases) {
    EnvADSRKernel k;
    k.init(c.rate);
    k.setAttack(c.attack);
    k.setDecay(c.decay);
    k.setSustain(c.sustain);
    k.setRelease(c.release);
    k.setCurve(c.curve);
    Rendered r;
    for (float g : gateOf(c)) {
      float eoc = 0.0f;
      r.level.push_back(k.process(g, 1, eoc));
      r.eoc.push_back(eoc);
    }
    expectCase(c, r);
  }
}

TEST(EnvADSRKernel, SettersKeepTimesAndLevelsInRange) {
  EnvADSRKernel k;
  k.setAttack(-1.0f);
  EXPECT_EQ(k.attack, 0.0f);
  // NaN compares false with everything, so a clamp can let it through depending on its operand
  // order; hence its own check beside the negative value.
  k.setAttack(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.attack, 0.0f);
  k.setRelease(std::numeric_limits<float>::infinity());
  EXPECT_EQ(k.release, EnvADSRKernel::kMaxSeconds);
  k.setSustain(1.5f);
  EXPECT_EQ(k.sustain, 1.0f);
  k.setCurve(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.curve, 0.0f);
  k.init(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(k.rate, 8000.0f);
}

TEST(EnvADSRKernel, ACallOfSeveralStepsMovesTheStageOnByAllOfThem) {
  // Attack 0.01 s (the float 0.00999999978) at 8000 Hz: 79.9999982 frames, so 80 steps reach the
  // peak; 40 steps are halfway.
  EnvADSRKernel k;
  k.init(8000.0f);
  k.setAttack(0.01f);
  k.setDecay(1.0f);
  k.setSustain(0.5f);
  float eoc = 0.0f;
  // The quotient is formed in double and rounded once; it lies about 1e-8 above 0.5, less than
  // half a float step, so the level is 0.5f.
  EXPECT_EQ(k.process(1.0f, 40, eoc), float(40.0 / (double(0.01f) * 8000.0)));
  // 79 steps in all, 79 / 79.9999982 or about 0.9875. The 80th step then passes the end, gives
  // exactly 1 and already leaves the kernel in decay.
  EXPECT_LT(k.process(1.0f, 39, eoc), 1.0f);
  EXPECT_EQ(k.process(1.0f, 1, eoc), 1.0f);
  EXPECT_EQ(k.stage, EnvADSRKernel::kDecay);
}

class EnvADSRModule : public ModuleFixture {
 protected:
  SyModuleEnvADSR* envelope(const EnvCase& c) {
    auto* m = make<SyModuleEnvADSR>(c.rate);
    input(m, "attack")->setResetValue(c.attack);
    input(m, "decay")->setResetValue(c.decay);
    input(m, "sustain")->setResetValue(c.sustain);
    input(m, "release")->setResetValue(c.release);
    input(m, "curve")->setResetValue(c.curve);
    drive(m, "gate", gateOf(c));
    return m;
  }
};

TEST_F(EnvADSRModule, PerSampleAndInBlocksFollowTheDescription) {
  for (const EnvCase& c : kEnvCases) {
    const int n = int(gateOf(c).size());
    SyModuleEnvADSR* a = envelope(c);
    Rendered perSample{renderSamples(a, n, 0), {}};
    // A render returns one output, so the trigger needs a second pass, which has to start from the
    // same state as the first.
    a->reset();
    perSample.eoc = renderSamples(a, n, 1);
    expectCase(c, perSample);

    for (int block : {1, 64, 333}) {
      SyModuleEnvADSR* b = envelope(c);
      Rendered r;
      for (int done = 0; done < n; done += block) {
        // The last block is cut to what is left: 700 frames in blocks of 333 would run as 333, 333
        // and 34.
        const int frames = std::min(block, n - done);
        b->calcBlock(tick++, frames);
        r.level.insert(r.level.end(), b->outputs[0]->buffer, b->outputs[0]->buffer + frames);
        r.eoc.insert(r.eoc.end(), b->outputs[1]->buffer, b->outputs[1]->buffer + frames);
      }
      SCOPED_TRACE(block);
      // The per-sample render has already passed expectCase, so exact equality with it also covers
      // the frames between the sampled levels.
      EXPECT_EQ(r.level, perSample.level);
      EXPECT_EQ(r.eoc, perSample.eoc);
    }
  }
}

TEST_F(EnvADSRModule, OutputsCarryTheirLevelAndOffset) {
  const EnvCase& c = kEnvCases[0];
  SyModuleEnvADSR* m = envelope(c);
  m->outputs[0]->setLevel(2.0f);
  m->outputs[0]->setOffset(-1.0f);
  m->outputs[1]->setLevel(0.5f);
  // Ends on the peak frame, where the scaled output is 1 * 2 - 1 = 1. Case 0 must therefore reach
  // its peak, and its first checked frame must be frame 0.
  const std::vector<float> level = renderSamples(m, c.peakFrame + 1, 0);
  EXPECT_EQ(level.front(), float(double(c.levels[0]) * 2.0 - 1.0));
  EXPECT_EQ(level.back(), 1.0f);
}

TEST_F(EnvADSRModule, RecordIsItsVersionAlone) {
  auto* m = make<SyModuleEnvADSR>();
  ByteStream s;
  EXPECT_EQ(m->saveStream(&s), 1);
  EXPECT_EQ(s.bytes, (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(m->readStream(&s), 1);
  ByteStream older;
  // A record of version 0 is refused with 0.
  older.bytes = {0, 0};
  EXPECT_EQ(m->readStream(&older), 0);
}

}  // namespace
