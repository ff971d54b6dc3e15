// Per-sample evaluation: the pull order, stamps, sums, clamps, smoothing and the wires that must
// not be followed.
#include <limits>

#include "TestModule.h"

namespace {

using CalcTest = GraphTest;

TEST_F(CalcTest, AChainIsPulledOncePerTick) {
  TestModule* a = module(TestModule::kCounter, 'a');
  TestModule* b = module(TestModule::kRecorder, 'b');
  wire(a, 0, b, 0);
  b->calc(1, 1);
  EXPECT_EQ(TestModule::order, "ab");
  b->calc(2, 1);
  EXPECT_EQ(TestModule::order, "abab");
  b->calc(2, 1);  // the called module runs again, its source does not
  EXPECT_EQ(TestModule::order, "ababb");
  EXPECT_EQ(b->numLogged, 3);
  EXPECT_EQ(b->log[2], 2.0f);
}

// Inputs by index, wires newest first, depth first; a source shared by several paths runs once.
TEST_F(CalcTest, SourcesAreEvaluatedDepthFirstAndOnce) {
  TestModule* a = module(TestModule::kConstant, 'a');
  TestModule* b = module(TestModule::kPassPlusOne, 'b', 2);
  TestModule* c = module(TestModule::kPassPlusOne, 'c');
  TestModule* d = module(TestModule::kPassPlusOne, 'd', 2);
  wire(a, 0, b, 0);
  wire(a, 0, b, 1);
  wire(a, 0, c, 0);
  wire(c, 0, d, 0);  // older
  wire(b, 0, d, 0);  // newer: pulled first
  wire(a, 0, d, 1);
  d->calc(7, 1);
  EXPECT_EQ(TestModule::order, "abcd");
  EXPECT_EQ(a->calcs, 1);
}

// b reads a, a reads b: the pull re-enters at b, so a sees b's output of the previous tick.
TEST_F(CalcTest, ALoopTerminatesWithOneSampleOfDelay) {
  TestModule* a = module(TestModule::kPassPlusOne, 'a');
  TestModule* b = module(TestModule::kPassPlusOne, 'b');
  wire(a, 0, b, 0);
  wire(b, 0, a, 0);
  b->reset();
  // By hand: b0 = 0; a_t = b_(t-1) + 1; b_t = a_t + 1.
  const float expectedB[] = {2.0f, 4.0f, 6.0f, 8.0f};
  for (int t = 0; t < 4; ++t) {
    b->calc(t + 1, 1);
    EXPECT_EQ(a->outputs[0]->value[0], expectedB[t] - 1.0f) << t;
    EXPECT_EQ(b->outputs[0]->value[0], expectedB[t]) << t;
  }
  EXPECT_EQ(TestModule::order, "abababab");
}

TEST_F(CalcTest, AnUnconnectedInputJumpsToItsResetValue) {
  TestModule* m = module(TestModule::kRecorder, 'm');
  SyInput* in = m->inputs[0];
  in->setInterpol(0.25f);
  in->setLevel(2.0f);
  in->setOffset(0.5f);
  in->resetValue = 0.125f;  // without the refresh of setResetValue
  in->setClampMode(SYINPUT_CLAMP_CLIP);
  in->setMaxResetValue(0.0f);
  m->calc(1, 1);
  EXPECT_EQ(in->value[0], 0.75f);  // 0.125 x 2 + 0.5, neither clamped nor smoothed
}

TEST_F(CalcTest, SmoothingApproachesTheTargetTickByTick) {
  TestModule* src = module(TestModule::kConstant, 's');
  src->constant[0] = 1.0f;
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 0, m, 0);
  m->inputs[0]->setInterpol(0.5f);
  const float expected[] = {0.5f, 0.75f, 0.875f, 0.9375f};
  for (int t = 0; t < 4; ++t) {
    m->calc(t + 1, 1);
    EXPECT_EQ(m->inputs[0]->value[0], expected[t]) << t;
  }
}

// With one tick twice, only the called module is prepared again: its smoothing takes one more
// step toward the same target, its source is not run.
TEST_F(CalcTest, CalcTwiceWithOneTickReprepesOnlyTheCalledModule) {
  TestModule* src = module(TestModule::kCounter, 's');
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 0, m, 0);
  m->inputs[0]->setInterpol(0.5f);
  m->calc(5, 1);
  m->calc(5, 1);
  EXPECT_EQ(src->calcs, 1);
  EXPECT_EQ(m->calcs, 2);
  EXPECT_EQ(m->log[0], 0.5f);   // counter 1, halfway from 0
  EXPECT_EQ(m->log[1], 0.75f);  // halfway again
}

TEST_F(CalcTest, StereoIntoMonoTakesChannelZeroAndMonoIntoStereoFeedsBoth) {
  TestModule* stereo = module(TestModule::kConstant, 's', 0, 1, 2);
  stereo->constant[0] = 0.25f;
  stereo->constant[1] = 0.75f;
  TestModule* mono = module(TestModule::kConstant, 'o', 0, 1, 1);
  mono->constant[0] = 0.5f;
  mono->constant[1] = 9.0f;  // written into value[1], but a mono output carries value[0] only
  TestModule* m = module(TestModule::kRecorder, 'm', 2, 1, 1);
  m->inputs[1]->setNumChannels(2);
  wire(stereo, 0, m, 0);
  wire(mono, 0, m, 1);
  m->calc(1, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.25f);
  EXPECT_EQ(m->inputs[1]->value[0], 0.5f);
  EXPECT_EQ(m->inputs[1]->value[1], 0.5f);
}

// A stereo input's two sums, each in the wires' order (newest first), from mono and stereo
// sources mixed: a mono wire adds the same to both. By hand: wires b (1 x 0.25 + 0.125), s
// (0.25 | 0.75) and a (0.5 x 0.5), and with the mono ones alone b and a.
TEST_F(CalcTest, AStereoInputSumsMonoAndStereoWiresPerChannel) {
  const struct { bool withStereo; float left, right; } cases[] = {
      {true, 0.875f, 1.375f},
      {false, 0.625f, 0.625f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.withStereo);
    TestModule* a = module(TestModule::kConstant, 'a');
    a->constant[0] = 0.5f;
    TestModule* s = module(TestModule::kConstant, 's', 0, 1, 2);
    s->constant[0] = 0.25f;
    s->constant[1] = 0.75f;
    TestModule* b = module(TestModule::kConstant, 'b');
    b->constant[0] = 1.0f;
    TestModule* m = module(TestModule::kRecorder, 'm', 1, 1, 2);
    wire(a, 0, m, 0)->setLevel(0.5f);
    if (c.withStereo) wire(s, 0, m, 0);
    SyConnection* w = wire(b, 0, m, 0);
    w->setLevel(0.25f);
    w->setOffset(0.125f);
    for (int t = 1; t <= 3; ++t) {
      m->calc(t, 1);
      EXPECT_EQ(m->inputs[0]->value[0], c.left) << t;
      EXPECT_EQ(m->inputs[0]->value[1], c.right) << t;
    }
  }
}

TEST_F(CalcTest, TwoConnectionsAreSummedWithTheirLevels) {
  TestModule* plus = module(TestModule::kConstant, 'p');
  plus->constant[0] = 1.0f;
  TestModule* minus = module(TestModule::kConstant, 'n');
  minus->constant[0] = -1.0f;
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(plus, 0, m, 0)->setLevel(0.5f);
  wire(minus, 0, m, 0)->setLevel(0.25f);
  m->calc(1, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.25f);
  m->inputs[0]->setLevel(2.0f);
  m->inputs[0]->setOffset(0.1f);
  m->calc(2, 1);
  // 0.25 x 2 + 0.1f in double = 0.6000000015; the nearest float is 0.60000002384 (0x3F19999A).
  EXPECT_EQ(m->inputs[0]->value[0], 0.6f);
}

TEST_F(CalcTest, ConnectingTheSameOutputTwiceSumsItTwice) {
  TestModule* src = module(TestModule::kConstant, 's');
  src->constant[0] = 0.375f;
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 0, m, 0);
  wire(src, 0, m, 0)->setOffset(0.125f);
  m->calc(1, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.875f);
  EXPECT_EQ(src->calcs, 1);
}

TEST_F(CalcTest, TheStepCountIsHandedToEveryModulePulledIn) {
  TestModule* a = module(TestModule::kCounter, 'a');
  TestModule* b = module(TestModule::kPassPlusOne, 'b');
  TestModule* sink = module(TestModule::kRecorder, 'z', 1, 0);  // no outputs
  wire(a, 0, b, 0);
  wire(b, 0, sink, 0);
  sink->calc(1, 4);
  EXPECT_EQ(a->lastSteps, 4u);
  EXPECT_EQ(b->lastSteps, 4u);
  EXPECT_EQ(sink->calcs, 0);  // only its input is prepared
  EXPECT_EQ(sink->inputs[0]->value[0], 2.0f);
}

// Wires without a source, with an index past the source's outputs or from a zero-channel output
// add nothing; the first two are not even followed.
TEST_F(CalcTest, WiresThatCannotBeReadContributeNothing) {
  TestModule* src = module(TestModule::kConstant, 's', 0, 2);
  src->constant[0] = 0.5f;
  TestModule* dead = module(TestModule::kConstant, 'd');
  dead->constant[0] = 100.0f;
  TestModule* empty = module(TestModule::kConstant, 'e');
  empty->constant[0] = 100.0f;
  empty->outputs[0]->setNumChannels(0);
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 1, m, 0);
  SyConnection* noSource = wire(dead, 0, m, 0);
  noSource->replaceSource(nullptr, 0);
  wire(src, 0, m, 0)->replaceSource(dead, 1);  // index 1: dead has one output
  wire(empty, 0, m, 0)->setOffset(100.0f);
  m->calc(1, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.5f);
  EXPECT_EQ(dead->calcs, 0);
  EXPECT_EQ(dead->tickStamp, -1);
  EXPECT_EQ(empty->calcs, 1);  // a valid wire is still pulled
}

// A zero-channel input prepares nothing; its module still runs.
TEST_F(CalcTest, AZeroChannelInputIsLeftAlone) {
  TestModule* src = module(TestModule::kConstant, 's');
  src->constant[0] = 0.5f;
  TestModule* m = module(TestModule::kRecorder, 'm');
  m->inputs[0]->setNumChannels(0);
  m->inputs[0]->value[0] = 3.0f;
  wire(src, 0, m, 0);
  m->calc(1, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 3.0f);
  EXPECT_EQ(m->calcs, 1);
}

// The clamp modes, per sample and per block (on ranges where 1 / r is exact the two agree to the
// bit). Expected values from python3, rounding to float32 as the text says at each step:
//   f = lambda x: struct.unpack('f', struct.pack('f', x))[0]
//   tanh on 0..1:  f(0.5*math.tanh(f(2*(f(x)-0.5)))+0.5)  (the denormal guard changes nothing)
//   tanh2 on 0..1: f(math.tanh(x))
struct ClampCase {
  int32_t mode;
  float min, max, sum, expected;
};
const ClampCase kClampCases[] = {
    {SYINPUT_CLAMP_TANH, 0.0f, 1.0f, 0.5f, 0.5f},
    {SYINPUT_CLAMP_TANH, 0.0f, 1.0f, 1.0f, 0.880797088f},
    {SYINPUT_CLAMP_TANH, 0.0f, 1.0f, 0.0f, 0.119202919f},
    {SYINPUT_CLAMP_TANH, -1.0f, 1.0f, 0.5f, 0.462117195f},  // tanh(0.5) within one float step
    {SYINPUT_CLAMP_TANH, 0.25f, 0.25f, 3.0f, 0.25f},        // min = max gives min
    {SYINPUT_CLAMP_TANH, 0.5f, 0.25f, 3.0f, 0.5f},          // so does a reversed range
    {SYINPUT_CLAMP_TANH2, 0.0f, 1.0f, 0.5f, 0.462117165f},
    {SYINPUT_CLAMP_TANH2, 0.0f, 1.0f, 1.0f, 0.761594176f},
    {SYINPUT_CLAMP_TANH2, 0.0f, 1.0f, -1.0f, -0.761594176f},
    {SYINPUT_CLAMP_TANH2, 0.25f, 0.25f, 3.0f, 0.25f},
    {SYINPUT_CLAMP_CLIP, -1.0f, 1.0f, 3.0f, 1.0f},
    {SYINPUT_CLAMP_CLIP, -1.0f, 1.0f, -3.0f, -1.0f},
    {SYINPUT_CLAMP_CLIP, -1.0f, 1.0f, 0.5f, 0.5f},
    {SYINPUT_CLAMP_NONE, -1.0f, 1.0f, 3.0f, 3.0f},
    {SYINPUT_CLAMP_TRIG, -1.0f, 1.0f, 3.0f, 3.0f},
    {17, -1.0f, 1.0f, 3.0f, 3.0f},
};

TEST_F(CalcTest, ClampModesLimitTheSumBeforeLevelAndOffset) {
  TestModule* src = module(TestModule::kConstant, 's');
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 0, m, 0);
  SyInput* in = m->inputs[0];
  int tick = 1;
  for (const ClampCase& c : kClampCases) {
    src->constant[0] = c.sum;
    in->setClampMode(c.mode);
    in->setMinResetValue(c.min);
    in->setMaxResetValue(c.max);
    in->setLevel(1.0f);
    in->setOffset(0.0f);
    m->calc(tick++, 1);
    EXPECT_EQ(in->value[0], c.expected) << "per sample, mode " << c.mode << " sum " << c.sum;
    m->calcBlock(tick++, 4);
    for (int f = 0; f < 4; ++f)
      EXPECT_EQ(in->buffer[f], c.expected) << "block, mode " << c.mode << " sum " << c.sum;
    // Level and offset come after the clamp.
    in->setLevel(2.0f);
    in->setOffset(1.0f);
    m->calc(tick++, 1);
    EXPECT_EQ(in->value[0], float(2.0 * double(c.expected) + 1.0)) << "mode " << c.mode;
  }
}

// Values too small to change a sum with 10 come out of the tanh curve as exact zeros.
TEST_F(CalcTest, TheTanhClampFlushesTinyValuesToZero) {
  TestModule* src = module(TestModule::kConstant, 's');
  // t = -8.36, w = -17.72: u = 0.5 x tanh(w) + 0.5 is 3.9e-16 before the guard (python3, float32
  // rounding at each step), below half a step of 10 in double.
  src->constant[0] = -8.36f;
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 0, m, 0);
  m->inputs[0]->setClampMode(SYINPUT_CLAMP_TANH);
  m->inputs[0]->setMinResetValue(0.0f);
  m->inputs[0]->setMaxResetValue(1.0f);
  m->calc(1, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.0f);
}

}  // namespace

namespace {

// Without smoothing an input forgets its previous value: one NaN or infinite sample passes and
// the next finite one comes through unchanged, in both evaluations.
TEST_F(CalcTest, ANonFiniteSampleDoesNotStayInAnUnsmoothedInput) {
  TestModule* a = module(TestModule::kConstant, 'a');
  TestModule* b = module(TestModule::kRecorder, 'b');
  wire(a, 0, b, 0);
  int32_t tick = 1;
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    a->constant[0] = bad;
    b->calc(tick++, 1);
    a->constant[0] = 0.5f;
    b->calc(tick++, 1);
    EXPECT_EQ(b->inputs[0]->value[0], 0.5f) << bad;
    b->calcBlock(tick++, 4);
    EXPECT_EQ(b->inputs[0]->buffer[3], 0.5f) << bad;
  }
}

}  // namespace
