// The float-array output: per-sample and block renders, the shared render tick, iterations and
// the arguments it ignores.
#include <cmath>
#include <cstring>

#include "TestModule.h"
#include "dsp/Rand15.h"
#include "output/SyModuleOutFloatArray.h"
#include "output/SyRenderState.h"

namespace {

class OutputTest : public GraphTest {
 protected:
  SyModuleOutFloatArray* output() {
    auto* o = object<SyModuleOutFloatArray>();
    o->initOnce();
    return o;
  }
  // A stereo constant wired into the output's smp.
  TestModule* stereoInto(SyModuleOutFloatArray* o, float left, float right) {
    TestModule* s = module(TestModule::kConstant, 's', 0, 1, 2);
    s->constant[0] = left;
    s->constant[1] = right;
    wire(s, 0, o, 0);
    return s;
  }
};

TEST_F(OutputTest, TheLibraryRegistersItsClassesInNameOrder) {
  const char* const names[] = {"SyConnection", "SyInput", "SyModule", "SyModuleOutFloatArray",
                               "SyOutput", "SyPort"};
  const uint32_t flags[] = {2, 2, 2, 1, 2, 2};
  // Other subsystems' classes register between these: look for these six in their order.
  size_t k = 0;
  for (const auto& r : host.registered) {
    if (k < 6 && std::strcmp(r.templ->kroClassName(), names[k]) == 0) {
      EXPECT_EQ(r.flag, flags[k]) << names[k];
      ++k;
    }
  }
  EXPECT_EQ(k, 6u);
  // The 35 classes of the first release are ascending; the classes added since follow them.
  for (size_t r = 1; r < 35 && r < host.registered.size(); ++r)
    EXPECT_LT(std::strcmp(host.registered[r - 1].templ->kroClassName(),
                          host.registered[r].templ->kroClassName()), 0);
  auto* o = object<SyModuleOutFloatArray>();
  EXPECT_TRUE(kroIsA(o, SyModule::sClassId));
  EXPECT_FALSE(kroIsA(o, SyPort::sClassId));
  EXPECT_EQ(plexa::findTemplate("SyModuleOutFloatArray")->kroMethodGetNum(), 8u);
}

TEST_F(OutputTest, InitDeclaresOneStereoInput) {
  SyModuleOutFloatArray* o = output();
  ASSERT_EQ(o->getNumInputs(), 1u);
  EXPECT_EQ(o->getNumOutputs(), 0u);
  SyInput* smp = o->getInputByName(text("smp"));
  ASSERT_NE(smp, nullptr);
  EXPECT_EQ(smp->getMode(), SYPORT_MODE_SE);
  EXPECT_EQ(smp->getMinResetValue(), -1.0f);
  EXPECT_EQ(smp->getMaxResetValue(), 1.0f);
  EXPECT_EQ(smp->getResetValue(), 0.0f);
  EXPECT_EQ(smp->getNumChannels(), 2);
  EXPECT_EQ(o->getNumIterations(), 1);
  EXPECT_EQ(o->getLevel(), 1.0f);
  EXPECT_EQ(o->getEnableBlockMode(), 0);
}

TEST_F(OutputTest, BothModesRenderInterleavedFrames) {
  for (int32_t block = 0; block < 2; ++block) {
    SyModuleOutFloatArray* o = output();
    o->setEnableBlockMode(block);
    stereoInto(o, 0.25f, -0.5f);
    StandInFloatArray fa(1000, 9.0f);
    o->calcStereoFloatArray(&fa);
    for (uint32_t f = 0; f < 500; ++f) {
      ASSERT_EQ(fa.storage[2 * f], 0.25f) << block << " " << f;
      ASSERT_EQ(fa.storage[2 * f + 1], -0.5f) << block << " " << f;
    }
    o->setLevel(2.0f);
    o->calcStereoFloatArray(&fa);
    EXPECT_EQ(fa.storage[998], 0.5f) << block;
    EXPECT_EQ(fa.storage[999], -1.0f) << block;
  }
}

TEST_F(OutputTest, AnOddLastElementIsLeftAlone) {
  for (int32_t block = 0; block < 2; ++block) {
    SyModuleOutFloatArray* o = output();
    o->setEnableBlockMode(block);
    stereoInto(o, 0.25f, -0.5f);
    StandInFloatArray fa(7, 42.0f);
    const int32_t tick = SyModuleOutFloatArray::renderTick();
    o->calcStereoFloatArray(&fa);
    EXPECT_EQ(fa.storage[4], 0.25f);
    EXPECT_EQ(fa.storage[5], -0.5f);
    EXPECT_EQ(fa.storage[6], 42.0f);
    EXPECT_EQ(SyModuleOutFloatArray::renderTick(), tick + (block ? 1 : 3));
  }
}

TEST_F(OutputTest, ANullOrNonArrayArgumentChangesNothing) {
  SyModuleOutFloatArray* o = output();
  TestModule* s = stereoInto(o, 0.25f, -0.5f);
  StandInFloatArray ints(8, 3.0f);
  ints.classId = KRO_CLASS_INTARRAY;
  for (int32_t block = 0; block < 2; ++block) {
    o->setEnableBlockMode(block);
    o->calcStereoFloatArray(nullptr);
    o->calcStereoFloatArray(&ints);
    o->calcStereoFloatArray(text("not an array"));
  }
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 1);
  EXPECT_EQ(s->calcs, 0);
  EXPECT_EQ(o->tickStamp, -1);
  EXPECT_EQ(ints.storage[0], 3.0f);
}

// Per-sample mode takes one tick per frame, block mode one per block of at most 4096 frames, and
// a call of zero frames one tick in block mode and none per sample.
TEST_F(OutputTest, TheRenderTickIsSharedAndAdvancesPerFrameOrPerBlock) {
  SyModuleOutFloatArray* a = output();
  SyModuleOutFloatArray* b = output();
  stereoInto(a, 0.25f, 0.25f);
  stereoInto(b, 0.25f, 0.25f);
  b->setEnableBlockMode(1);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 1);
  StandInFloatArray ten(20);
  a->calcStereoFloatArray(&ten);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 11);
  EXPECT_EQ(a->tickStamp, 10);
  b->calcStereoFloatArray(&ten);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 12);
  EXPECT_EQ(b->tickStamp, 11);
  StandInFloatArray none(1);
  a->calcStereoFloatArray(&none);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 12);
  b->calcStereoFloatArray(&none);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 13);
  StandInFloatArray long1(2 * 10000);  // 4096 + 4096 + 1808 frames
  b->calcStereoFloatArray(&long1);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 16);
}

TEST_F(OutputTest, IterationsRepeatTheInputStageWithinOneTick) {
  SyModuleOutFloatArray* o = output();
  o->setNumIterations(0);
  EXPECT_EQ(o->getNumIterations(), 1);
  o->setNumIterations(-1);
  EXPECT_EQ(o->getNumIterations(), int32_t(SyModuleOutFloatArray::kMaxIterations));
  o->setNumIterations(7);
  EXPECT_EQ(o->getNumIterations(), 7);
  // Beyond the cap a count is limited as a negative one is: a frame never takes seconds.
  const int32_t cap = int32_t(SyModuleOutFloatArray::kMaxIterations);
  for (const int32_t n : {cap, cap + 1, INT32_MAX}) {
    o->setNumIterations(n);
    EXPECT_EQ(o->getNumIterations(), cap) << n;
  }

  TestModule* s = stereoInto(o, 1.0f, 1.0f);
  o->getInputById(0)->setInterpol(0.5f);
  StandInFloatArray one(2);
  o->setNumIterations(1);
  o->calcStereoFloatArray(&one);
  EXPECT_EQ(one.storage[0], 0.5f);
  o->reset();
  o->setNumIterations(2);
  o->calcStereoFloatArray(&one);
  EXPECT_EQ(one.storage[0], 0.75f);
  EXPECT_EQ(one.storage[1], 0.75f);
  EXPECT_EQ(s->calcs, 2);  // once per frame, not per iteration
}

TEST_F(OutputTest, AnUnconnectedInputRendersItsResetValue) {
  for (int32_t block = 0; block < 2; ++block) {
    SyModuleOutFloatArray* o = output();
    o->setEnableBlockMode(block);
    o->setLevel(0.5f);
    o->getInputById(0)->setResetValue(0.5f);
    StandInFloatArray fa(64, 9.0f);
    o->calcStereoFloatArray(&fa);
    for (float v : fa.storage) ASSERT_EQ(v, 0.25f) << block;
  }
}

TEST_F(OutputTest, AMonoInputWritesBothChannels) {
  for (int32_t block = 0; block < 2; ++block) {
    SyModuleOutFloatArray* o = output();
    o->setEnableBlockMode(block);
    o->getInputById(0)->setNumChannels(1);
    stereoInto(o, 0.25f, -0.5f);  // channel 0 per sample; the mean of both in a block
    o->setLevel(2.0f);
    StandInFloatArray fa(8);
    o->calcStereoFloatArray(&fa);
    const float expected = block ? -0.25f : 0.5f;
    for (float v : fa.storage) ASSERT_EQ(v, expected) << block;
  }
}

// In block mode a level within 1e-6 of 1 copies the buffer unchanged; per sample it is applied.
TEST_F(OutputTest, ALevelNearOneIsAPlainCopyInBlockMode) {
  SyModuleOutFloatArray* o = output();
  stereoInto(o, 0.3f, -0.3f);
  o->setLevel(1.0000005f);
  StandInFloatArray fa(4);
  o->setEnableBlockMode(1);
  o->calcStereoFloatArray(&fa);
  EXPECT_EQ(fa.storage[0], 0.3f);
  EXPECT_EQ(fa.storage[3], -0.3f);
  o->setEnableBlockMode(0);
  o->calcStereoFloatArray(&fa);
  EXPECT_EQ(fa.storage[0], float(double(0.3f) * double(1.0000005f)));
  EXPECT_NE(fa.storage[0], 0.3f);
}

// A patch whose parts agree in both evaluations (sample-exact ports, no stereo-to-mono wire):
// a counter through a scaled wire into a smoothed pass-through, and a second source, both into
// smp. Rendered after a reset in each mode, over several 4096-frame blocks.
TEST_F(OutputTest, BlockAndPerSampleRendersAgree) {
  SyModuleOutFloatArray* o = output();
  TestModule* counter = module(TestModule::kCounter, 'c');
  TestModule* pass = module(TestModule::kPassPlusOne, 'p');
  SyConnection* c = wire(counter, 0, pass, 0);
  c->setLevel(0.5f);
  c->setOffset(0.25f);
  pass->inputs[0]->setInterpol(0.375f);
  pass->inputs[0]->setResetValue(-2.0f);
  wire(pass, 0, o, 0);
  stereoInto(o, 0.125f, -0.0625f)->outputs[0]->setLevel(3.0f);
  o->getInputById(0)->setClampMode(SYINPUT_CLAMP_CLIP);
  o->getInputById(0)->setMaxResetValue(1000.0f);

  const uint32_t frames = 10000;
  StandInFloatArray perSample(2 * frames), block(2 * frames);
  o->reset();
  o->calcStereoFloatArray(&perSample);
  o->reset();
  o->setEnableBlockMode(1);
  o->calcStereoFloatArray(&block);
  for (uint32_t k = 0; k < 2 * frames; ++k) ASSERT_EQ(block.storage[k], perSample.storage[k]) << k;
  // Frame 0 by hand: the wire gives 1 x 0.5 + 0.25 = 0.75; smoothed from the reset value -2:
  // 0.625 x -2 + 0.375 x 0.75 = -0.96875, plus one: 0.03125; plus the source times 3.
  EXPECT_EQ(perSample.storage[0], 0.40625f);
  EXPECT_EQ(perSample.storage[1], -0.15625f);
}

// 100000 frames in block mode: 25 blocks, every frame written, nothing past the array.
TEST_F(OutputTest, LongBlockRendersStayWithinTheirBuffers) {
  SyModuleOutFloatArray* o = output();
  o->setEnableBlockMode(1);
  TestModule* counter = module(TestModule::kCounter, 'c');
  wire(counter, 0, o, 0);
  o->reset();
  const uint32_t frames = 100000;
  StandInFloatArray fa(2 * frames + 1, -1.0f);
  o->calcStereoFloatArray(&fa);
  for (uint32_t f = 0; f < frames; ++f) {
    ASSERT_EQ(fa.storage[2 * f], float(f + 1)) << f;
    ASSERT_EQ(fa.storage[2 * f + 1], float(f + 1)) << f;
  }
  EXPECT_EQ(fa.storage[2 * frames], -1.0f);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 1 + 25);
}

// Before init there is no input to render from.
TEST_F(OutputTest, AnUninitialisedOutputRendersNothing) {
  auto* o = object<SyModuleOutFloatArray>();
  StandInFloatArray fa(4, 9.0f);
  o->calcStereoFloatArray(&fa);
  o->setEnableBlockMode(1);
  o->calcStereoFloatArray(&fa);
  EXPECT_EQ(fa.storage[0], 9.0f);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 1);
}

}  // namespace

// SyRenderState reads and sets the two library-wide values a render starts from: the generator's
// state (its 32 bits, negative ones included) and the tick the next evaluation gets.
TEST_F(OutputTest, TheRenderStateSetsTheGeneratorAndTheTick) {
  SyRenderState state;
  EXPECT_EQ(state.getRandomState(), SyRenderState::kStartRandomState);
  EXPECT_EQ(state.getRenderTick(), SyRenderState::kStartRenderTick);
  state.setRandomState(7);
  // By hand: s = 7 x 214013 + 2531011 mod 2^32, draw (s >> 16) & 0x7FFF, three times.
  EXPECT_EQ(rand15(), 61);
  EXPECT_EQ(rand15(), 17422);
  EXPECT_EQ(rand15(), 15215);
  state.setRandomState(-1);
  EXPECT_EQ(rand15State(), 0xFFFFFFFFu);
  EXPECT_EQ(state.getRandomState(), -1);
  EXPECT_EQ(rand15(), 35);

  SyModuleOutFloatArray* o = output();
  stereoInto(o, 0.25f, 0.25f);
  state.setRenderTick(500);
  StandInFloatArray ten(20);
  o->calcStereoFloatArray(&ten);
  EXPECT_EQ(o->tickStamp, 509);
  EXPECT_EQ(state.getRenderTick(), 510);
  EXPECT_EQ(SyModuleOutFloatArray::renderTick(), 510);
}
