// The pass-through I/O module: its published tables, the bank of ports and the active counts,
// per-sample and block pass-through, triggers, and which inputs each evaluation pulls.
#include "graph/SyModuleIO.h"

#include "TestModule.h"
#include "abi/KRO_Types.h"

namespace {

class IoTest : public GraphTest {
 protected:
  SyModuleIO* io() {
    auto* m = object<SyModuleIO>();
    m->initOnce();
    return m;
  }
};

TEST_F(IoTest, PublishesItsTwoMethodsAndTheChannelConstant) {
  KRO_Object* t = plexa::findTemplate("SyModuleIO");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(kroIsA(t, SyModule::sClassId));
  ASSERT_EQ(t->kroMethodGetNum(), 3u);
  const char* const* names = t->kroMethodGetNames();
  EXPECT_STREQ(names[0], "operator");
  EXPECT_STREQ(names[1], "setNumInputs");
  EXPECT_STREQ(names[2], "setNumOutputs");
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(t->kroMethodGetNumParameters()[k], 1u);
    EXPECT_EQ(t->kroMethodGetParameterTypes()[k][0], uint32_t(KRO_TYPE_INT));
    EXPECT_EQ(t->kroMethodGetReturnTypes()[k], 0u);
  }
  ASSERT_EQ(t->kroConstantGetNum(), 1u);
  EXPECT_STREQ(t->kroConstantGetNames()[0], "SYMODULEIO_MAX_IO_CHANNELS");
  EXPECT_EQ(t->kroConstantGetTypes()[0], 1u);
  EXPECT_EQ(t->kroConstantGetValues().cells[0].i, 48);

  // The wrapper hands the cell's integer to the method.
  SyModuleIO* m = io();
  KRO_Cell cell;
  cell.i = 7;
  reinterpret_cast<KRO_WrapperVoid>(t->kroMethodGetAdr()[1])(m, _kromemptr{&cell});
  EXPECT_EQ(m->getNumInputs(), 7u);
}

TEST_F(IoTest, InitDeclaresFortyEightBlockRatePortsOfWhichOneIsActive) {
  SyModuleIO* m = io();
  EXPECT_EQ(m->getNumInputs(), 1u);
  EXPECT_EQ(m->getNumOutputs(), 1u);
  ASSERT_EQ(m->numInputs, 48u);
  ASSERT_EQ(m->numOutputs, 48u);
  EXPECT_EQ(m->getInputById(47), m->getInputByName(text("#48")));
  EXPECT_EQ(m->getOutputIdByName(text("#1")), 0);
  EXPECT_EQ(m->getOutputIdByName(text("#48")), 47);
  for (uint32_t k = 0; k < 48; ++k) {
    const SyInput* in = m->inputs[k];
    EXPECT_EQ(in->mode, SYPORT_MODE_BE) << k;
    EXPECT_EQ(in->minResetValue, 0.0f);
    EXPECT_EQ(in->maxResetValue, 1.0f);
    EXPECT_EQ(in->resetValue, 0.0f);
    EXPECT_EQ(in->numChannels, 1u);
    EXPECT_EQ(m->outputs[k]->mode, SYPORT_MODE_BE);
    EXPECT_EQ(m->outputs[k]->numChannels, 1u);
  }
}

TEST_F(IoTest, ActiveCountsAreLimitedToTheDeclaredBank) {
  const struct { int32_t n; uint32_t active; } cases[] = {
      {0, 1}, {1, 1}, {20, 20}, {47, 47}, {48, 48}, {100, 48}, {-1, 48},
  };
  SyModuleIO* m = io();
  for (const auto& c : cases) {
    m->setNumInputs(c.n);
    m->setNumOutputs(c.n);
    EXPECT_EQ(m->getNumInputs(), c.active) << c.n;
    EXPECT_EQ(m->getNumOutputs(), c.active) << c.n;
  }
  // Before init nothing is declared, so nothing becomes active.
  auto* fresh = object<SyModuleIO>();
  fresh->setNumInputs(5);
  EXPECT_EQ(fresh->getNumInputs(), 0u);
  fresh->calc(1, 1);
  fresh->calcBlock(1, 16);
}

TEST_F(IoTest, PassesTheInputThroughTheOutputsLevelAndOffset) {
  SyModuleIO* m = io();
  m->inputs[0]->setResetValue(0.7f);
  m->calc(1, 1);
  EXPECT_EQ(m->outputs[0]->value[0], 0.7f);
  m->outputs[0]->setLevel(2.0f);
  m->outputs[0]->setOffset(0.1f);
  m->calc(2, 1);
  // python3: f32(f32(0.7) * 2 + f32(0.1)) = 1.5
  EXPECT_EQ(m->outputs[0]->value[0], 1.5f);
}

TEST_F(IoTest, AStereoInputFillsBothChannelsOfItsOutput) {
  SyModuleIO* m = io();
  TestModule* src = module(TestModule::kConstant, 'a', 0, 1, 2);
  src->constant[0] = 0.25f;
  src->constant[1] = -0.5f;
  m->inputs[0]->setNumChannels(2);
  wire(src, 0, m, 0);
  m->calc(1, 1);
  // The output keeps its one channel; the input's two decide what is written.
  EXPECT_EQ(m->outputs[0]->numChannels, 1u);
  EXPECT_EQ(m->outputs[0]->value[0], 0.25f);
  EXPECT_EQ(m->outputs[0]->value[1], -0.5f);
}

TEST_F(IoTest, ATriggerInputFiresForOneSampleUntilItIsSetAgain) {
  SyModuleIO* m = io();
  SyInput* in = m->inputs[0];
  in->setClampMode(SYINPUT_CLAMP_TRIG);
  in->setResetValue(1.0f);
  const float expected[] = {1.0f, 0.0f, 0.0f};
  int32_t tick = 1;
  for (float e : expected) {
    m->calc(tick++, 1);
    EXPECT_EQ(m->outputs[0]->value[0], e);
  }
  in->setResetValue(0.5f);
  m->calc(tick++, 1);
  EXPECT_EQ(m->outputs[0]->value[0], 0.5f);
  m->calc(tick++, 1);
  EXPECT_EQ(m->outputs[0]->value[0], 0.0f);

  // Without the trigger mode the reset value stays.
  SyModuleIO* plain = io();
  plain->inputs[0]->setResetValue(1.0f);
  plain->calc(1, 1);
  plain->calc(2, 1);
  EXPECT_EQ(plain->outputs[0]->value[0], 1.0f);
  EXPECT_EQ(plain->inputs[0]->resetValue, 1.0f);
}

TEST_F(IoTest, TheBlockStepLeavesATriggersResetValueAlone) {
  SyModuleIO* m = io();
  m->inputs[0]->setClampMode(SYINPUT_CLAMP_TRIG);
  m->inputs[0]->setResetValue(1.0f);
  m->calcBlock(1, 8);
  EXPECT_EQ(m->outputs[0]->buffer[0], 1.0f);
  EXPECT_EQ(m->inputs[0]->resetValue, 1.0f);
}

TEST_F(IoTest, TheBlockStepCopiesAtUnityAndScalesOtherwise) {
  // A stereo sample-exact input, so that the whole block carries meaning: 2 x 4 samples.
  SyModuleIO* m = io();
  m->setNumInputs(2);
  TestModule* src = module(TestModule::kCounter, 'a', 0, 1, 2);
  for (uint32_t i = 0; i < 2; ++i) {
    m->inputs[i]->setMode(SYPORT_MODE_SE);
    m->inputs[i]->setNumChannels(2);
    wire(src, 0, m, i);
  }
  // Output 2: a level within the unity test still copies; output 1 of the pair below scales.
  m->outputs[0]->setLevel(1.0000005f);
  m->outputs[1]->setLevel(1.5f);
  m->outputs[1]->setOffset(-0.125f);
  m->reset();
  m->calcBlock(1, 4);
  // The counter's frames: f + 1 on channel 0, f + 1 + 10 on channel 1.
  const float copied[] = {1, 11, 2, 12, 3, 13, 4, 14};
  // python3: f32(v * f32(1.5) + f32(-0.125)) for each v above.
  const float scaled[] = {1.375f, 16.375f, 2.875f, 17.875f, 4.375f, 19.375f, 5.875f, 20.875f};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(m->outputs[0]->buffer[k], copied[k]) << k;
    EXPECT_EQ(m->outputs[1]->buffer[k], scaled[k]) << k;
  }
  // Only the active pairs are written.
  EXPECT_EQ(m->outputs[2]->buffer[0], 0.0f);
}

TEST_F(IoTest, OnlyTheBlockEvaluationPullsAnInactiveConnectedInput) {
  SyModuleIO* m = io();
  TestModule* src = module(TestModule::kConstant, 'a', 0);
  src->constant[0] = 0.75f;
  wire(src, 0, m, 4);
  m->reset();
  m->calc(1, 1);
  EXPECT_EQ(src->calcs, 0);
  EXPECT_EQ(m->outputs[4]->value[0], 0.0f);
  m->calcBlock(2, 16);
  EXPECT_EQ(src->calcs, 16);
  EXPECT_EQ(m->inputs[4]->buffer[0], 0.75f);
  EXPECT_EQ(m->outputs[4]->buffer[0], 0.0f);
}

TEST_F(IoTest, PerSampleAndBlockAgreeOnTheFirstValueOfEachActivePair) {
  // Block-rate ports carry one value per block; with reset values the two evaluations agree.
  SyModuleIO* m = io();
  m->setNumInputs(3);
  m->setNumOutputs(3);
  const float resets[] = {0.25f, 0.3f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    m->inputs[i]->setResetValue(resets[i]);
    m->outputs[i]->setLevel(1.5f);
    m->outputs[i]->setOffset(-0.125f);
  }
  m->calc(1, 1);
  m->calcBlock(2, 32);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m->outputs[i]->buffer[0], m->outputs[i]->value[0]) << i;
  // python3: f32(f32(0.25) * 1.5 - 0.125) = 0.25, f32(f32(0.3) * 1.5 - 0.125) = 0.325000018
  EXPECT_EQ(m->outputs[0]->value[0], 0.25f);
  EXPECT_EQ(m->outputs[1]->value[0], 0.325000018f);
}

TEST_F(IoTest, ResetKeepsTheCountsAndSilenceGivesSilence) {
  SyModuleIO* m = io();
  m->setNumInputs(48);
  m->setNumOutputs(48);
  m->reset();
  EXPECT_EQ(m->getNumInputs(), 48u);
  m->calc(1, 1);
  m->calcBlock(2, 64);
  for (uint32_t k = 0; k < 48; ++k) {
    EXPECT_EQ(m->outputs[k]->value[0], 0.0f);
    EXPECT_EQ(m->outputs[k]->buffer[0], 0.0f);
  }
  // The default record: the version word alone.
  EXPECT_EQ(m->readStream(nullptr), 1);
}

}  // namespace
