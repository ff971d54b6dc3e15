// The reverb module: its ports, its output to the bit per sample and through the stereo block
// path, the dry/wet and timing edges, freeze across a reset, and the block fallbacks.
#include <cmath>

#include "EffectTest.h"
#include "effects/SyModuleRevFreeverb.h"
#include "EffectReference.inc"

namespace {

using ReverbTest = EffectTest;
constexpr const char* kReverb = "SyModuleRevFreeverb";

// The reference input of make_reference.py: exact multiples of 1/64 in -1 ... 1.
std::vector<float> referenceLeft(int n) {
  std::vector<float> v;
  for (int t = 0; t < n; ++t) v.push_back(float((t * 37) % 101 - 50) / 64.0f);
  return v;
}
std::vector<float> referenceRight(int n) {
  std::vector<float> v;
  for (int t = 0; t < n; ++t) v.push_back(float((t * 53) % 97 - 48) / 64.0f);
  return v;
}

TEST_F(ReverbTest, InitDeclaresSevenInputsAndOneOutputAllMono) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  constexpr int32_t BE = SYPORT_MODE_BE;
  const Row rows[] = {
      {"smp", SYPORT_MODE_SE, -1, 1, 0}, {"roomsize", BE, 0, 1, 0.89f},
      {"damp", BE, 0, 1, 0.85f},         {"wet", BE, 0, 1, 0.1f},
      {"dry", BE, 0, 1, 0.4f},           {"width", BE, 0, 1, 0.8f},
      {"mode", BE, 0, 1, 0},
  };
  SyModule* m = make(kReverb);
  ASSERT_EQ(m->numInputs, 7u);
  for (uint32_t i = 0; i < 7; ++i) {
    const SyInput* in = m->inputs[i];
    EXPECT_STREQ(in->name->chars(), rows[i].name);
    EXPECT_EQ(in->mode, rows[i].mode) << rows[i].name;
    EXPECT_EQ(in->minResetValue, rows[i].min) << rows[i].name;
    EXPECT_EQ(in->maxResetValue, rows[i].max) << rows[i].name;
    EXPECT_EQ(in->resetValue, rows[i].reset) << rows[i].name;
    EXPECT_EQ(in->numChannels, 1u) << rows[i].name;
  }
  ASSERT_EQ(m->numOutputs, 1u);
  EXPECT_STREQ(m->outputs[0]->name->chars(), "smp");
  EXPECT_EQ(m->outputs[0]->mode, SYPORT_MODE_SE);
  EXPECT_EQ(m->outputs[0]->numChannels, 1u);
}

// 3000 stereo frames of the reference input at the default parameters, to the bit. Per sample
// and through the block fast path (stereo in and out, parameters block-rate, unity output) the
// same numbers come out.
TEST_F(ReverbTest, RendersTheReferenceToTheBitPerSampleAndPerBlock) {
  // kReverbPicks and kReverbChecksum from make_reference.py.
  constexpr int kFrames = 3000;
  for (int block : {0, 1000, 64}) {
    SyModule* m = make(kReverb);
    m->outputs[0]->setNumChannels(2);
    driveStereo(m, "smp", referenceLeft(kFrames), referenceRight(kFrames));
    const std::vector<float> out =
        block == 0 ? renderSamples(m, kFrames) : renderBlocks(m, kFrames, block);
    ASSERT_EQ(out.size(), size_t(2 * kFrames));
    for (const ReverbPick& p : kReverbPicks) {
      EXPECT_EQ(out[2 * p.frame], p.left) << "block " << block << " frame " << p.frame;
      EXPECT_EQ(out[2 * p.frame + 1], p.right) << "block " << block << " frame " << p.frame;
    }
    EXPECT_EQ(fnv(out), kReverbChecksum) << "block " << block;
  }
}

TEST_F(ReverbTest, TheBlockPathAppliesTheOutputLevelAndOffsetUnlessTheyAreUnity) {
  constexpr int kFrames = 1500;
  const struct { float level, offset; bool unity; } cases[] = {
      {0.9f, 0.01f, false}, {1.0000005f, 0.0000005f, true}, {1.0f, -0.25f, false}};
  for (const auto& c : cases) {
    SyModule* a = make(kReverb);
    SyModule* b = make(kReverb);
    for (SyModule* m : {a, b}) {
      m->outputs[0]->setNumChannels(2);
      driveStereo(m, "smp", referenceLeft(kFrames), referenceRight(kFrames));
    }
    b->outputs[0]->setLevel(c.level);
    b->outputs[0]->setOffset(c.offset);
    const std::vector<float> plain = renderBlocks(a, kFrames, 500);
    const std::vector<float> scaled = renderBlocks(b, kFrames, 500);
    const bool unity = c.unity;
    for (size_t k = 0; k < plain.size(); ++k) {
      const float expected =
          unity ? plain[k] : float(double(plain[k]) * double(c.level) + double(c.offset));
      ASSERT_EQ(scaled[k], expected) << c.level << " " << c.offset << " at " << k;
    }
    // Per sample the level and offset always apply.
    if (unity) {
      SyModule* s = make(kReverb);
      s->outputs[0]->setNumChannels(2);
      s->outputs[0]->setLevel(c.level);
      s->outputs[0]->setOffset(c.offset);
      driveStereo(s, "smp", referenceLeft(kFrames), referenceRight(kFrames));
      const std::vector<float> perSample = renderSamples(s, kFrames);
      EXPECT_EQ(perSample[0], float(double(plain[0]) * double(c.level) + double(c.offset)));
    }
  }
}

TEST_F(ReverbTest, NoWetAndHalfDryPassTheInputUnchanged) {
  SyModule* m = make(kReverb);
  set(m, "wet", 0.0f);
  set(m, "dry", 0.5f);
  m->outputs[0]->setNumChannels(2);
  const std::vector<float> l = referenceLeft(2000), r = referenceRight(2000);
  driveStereo(m, "smp", l, r);
  const std::vector<float> out = renderSamples(m, 2000);
  for (int t = 0; t < 2000; ++t) {
    ASSERT_EQ(out[2 * t], l[t]) << t;
    ASSERT_EQ(out[2 * t + 1], r[t]) << t;
  }
}

TEST_F(ReverbTest, AnImpulseReverberatesFrom1116SamplesOnInBothChannels) {
  // A mono smp feeds both model inputs; both output values are written even for a mono output.
  SyModule* m = make(kReverb);
  std::vector<float> impulse(3000, 0.0f);
  impulse[0] = 1.0f;
  drive(m, "smp", impulse);
  std::vector<float> left, right;
  for (int t = 0; t < 3000; ++t) {
    m->calc(tick++, 1);
    left.push_back(m->outputs[0]->value[0]);
    right.push_back(m->outputs[0]->value[1]);
  }
  EXPECT_EQ(left[0], 0.8f);  // dry 0.4 x 2
  EXPECT_EQ(right[0], 0.8f);
  for (int t = 1; t < 1116; ++t) {
    ASSERT_EQ(left[t], 0.0f) << t;
    ASSERT_EQ(right[t], 0.0f) << t;
  }
  EXPECT_NE(left[1116], 0.0f);
  EXPECT_NE(right[1116], 0.0f);  // the left tail through wetCross
  // Own and cross levels differ (0.27 and 0.03), and the right combs are longer: the channels
  // differ wherever the sparse early tail is not silent.
  EXPECT_NE(left[1116], right[1116]);
  int differing = 0;
  for (int t = 1116; t < 3000; ++t) differing += left[t] != right[t];
  EXPECT_GT(differing, 500);
}

TEST_F(ReverbTest, FreezeHoldsTheTailThroughAResetAndModeZeroLetsTheInputBackIn) {
  auto* m = make<SyModuleRevFreeverb>(kReverb);
  m->outputs[0]->setNumChannels(2);
  driveStereo(m, "smp", referenceLeft(1500), referenceRight(1500));
  renderSamples(m, 1500);

  set(m, "mode", 1.0f);
  renderSamples(m, 1);  // the model takes the mode on its next step
  const ReverbComb& comb = m->model->combLeft[0];
  const std::vector<float> before(comb.memory, comb.memory + comb.size);
  const int32_t index = comb.index;
  // One full turn of the comb with the input still playing: nothing enters, nothing decays.
  renderSamples(m, comb.size);
  EXPECT_EQ(comb.index, index);
  EXPECT_EQ(std::vector<float>(comb.memory, comb.memory + comb.size), before);

  testing::internal::CaptureStdout();
  m->reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "xxx SyModuleRevFreeverb::reset\n");
  EXPECT_EQ(std::vector<float>(comb.memory, comb.memory + comb.size), before);

  set(m, "mode", 0.0f);
  renderSamples(m, 1);
  EXPECT_EQ(m->model->gain, 0.015f);
  EXPECT_EQ(m->model->roomFeedback, 0x1.e5fd8ap-1f);  // from roomsize 0.89
  EXPECT_EQ(comb.damp, 0x1.5c28f6p-2f);               // from damp 0.85
  testing::internal::CaptureStdout();
  m->reset();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "xxx SyModuleRevFreeverb::reset\n");
  for (int i = 0; i < ReverbModel::kMemorySize; ++i) ASSERT_EQ(m->model->memory[i], 0.0f) << i;
}

// Without the fast path's preconditions the block is computed frame by frame; a parameter that
// changes within the block shows which path ran, since the fast path reads it once per block.
TEST_F(ReverbTest, BlocksFallBackToFrameByFrameWhereTheFastPathDoesNotApply) {
  constexpr int kFrames = 2400;
  std::vector<float> wet;
  for (int t = 0; t < kFrames; ++t) wet.push_back(float(t % 7) / 8.0f);
  enum Setup { kMonoSmp, kMonoOut, kSampleExactParameter, kForcedParameter };
  for (Setup setup : {kMonoSmp, kMonoOut, kSampleExactParameter, kForcedParameter}) {
    std::vector<float> rendered[2];
    for (int blocks = 0; blocks < 2; ++blocks) {
      SyModule* m = make(kReverb);
      if (setup != kMonoOut) m->outputs[0]->setNumChannels(2);
      if (setup == kMonoSmp) {
        drive(m, "smp", referenceLeft(kFrames));
      } else {
        driveStereo(m, "smp", referenceLeft(kFrames), referenceRight(kFrames));
      }
      if (setup != kMonoSmp && setup != kMonoOut) {
        TestFeed* source = drive(m, "wet", wet);
        if (setup == kSampleExactParameter) input(m, "wet")->setMode(SYPORT_MODE_SE);
        if (setup == kForcedParameter) {
          // A forced block-rate input reads a block-rate source frame by frame.
          input(m, "wet")->setEnableForceSampleExactMode(1);
          source->outputs[0]->setMode(SYPORT_MODE_BE);
        }
      }
      rendered[blocks] = blocks == 0 ? renderSamples(m, kFrames) : renderBlocks(m, kFrames, 600);
    }
    EXPECT_EQ(rendered[0], rendered[1]) << "setup " << setup;
  }
}

// Between two samples each parameter in turn takes a new value and then its old one back: after
// each sample the model's settings are those of a model fed the six current values directly.
TEST_F(ReverbTest, EveryChangeOfAParameterReachesTheModelOnTheNextSample) {
  const char* const names[] = {"roomsize", "damp", "wet", "dry", "width", "mode"};
  float values[] = {0.89f, 0.85f, 0.3f, 0.8f, 0.8f, 0.0f};
  auto* m = make<SyModuleRevFreeverb>(kReverb);
  for (int p = 0; p < 6; ++p) set(m, names[p], values[p]);
  auto expectModelFedWith = [&](const float* v) {
    ReverbModel ref;
    ref.setRoomSize(v[0]);
    ref.setDamp(v[1]);
    ref.setWet(v[2]);
    ref.setDry(v[3]);
    ref.setWidth(v[4]);
    ref.setMode(v[5]);
    EXPECT_EQ(m->model->roomFeedback, ref.roomFeedback);
    EXPECT_EQ(m->model->dampInForce, ref.dampInForce);
    EXPECT_EQ(m->model->wetMain, ref.wetMain);
    EXPECT_EQ(m->model->wetCross, ref.wetCross);
    EXPECT_EQ(m->model->dry, ref.dry);
    EXPECT_EQ(m->model->gain, ref.gain);
    EXPECT_EQ(m->model->combRight[7].undamp, ref.combRight[7].undamp);
  };
  renderSamples(m, 1);
  expectModelFedWith(values);
  for (int p = 0; p < 6; ++p) {
    SCOPED_TRACE(names[p]);
    const float old = values[p];
    values[p] = p == 5 ? 1.0f : old * 0.5f;
    set(m, names[p], values[p]);
    renderSamples(m, 1);
    expectModelFedWith(values);
    values[p] = old;
    set(m, names[p], old);
    renderSamples(m, 1);
    expectModelFedWith(values);
  }
}

}  // namespace
