// Block evaluation: the contribution of each kind of wire, clamping and smoothing along blocks,
// the default block compute, the force flags and the size check of a direct calcBlock.
#include <cstring>

#include "TestModule.h"

namespace {

using BlockTest = GraphTest;

// Gives a test module its own block compute, which writes frame f, channel ch of every output as
// (f + 1) + 10 x ch.
TestModule* patternSource(TestModule* m) {
  m->ownBlockCompute = true;
  return m;
}

struct ContributionRow {
  int32_t inMode;
  uint32_t inChannels;
  int32_t inForced;
  int32_t srcMode;
  uint32_t srcChannels;
  float expected[6];  // the first inChannels x 3 samples of the input's buffer
};

// Three frames of the pattern source through one wire. Expected values by python3, applying the
// contribution rules with every stored value rounded to float32 (struct.pack('f', ...)).
// Wire level 2, offset 0.5:
const ContributionRow kOffUnity[] = {
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_SE, 1, {2.5f, 4.5f, 6.5f}},
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_SE, 2, {12.5f, 14.5f, 16.5f}},
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_BE, 1, {2.5f, 2.5f, 2.5f}},
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_BE, 2, {12.5f, 12.5f, 12.5f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_SE, 1, {2.5f, 2.5f, 4.5f, 4.5f, 6.5f, 6.5f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_SE, 2, {2.5f, 22.5f, 4.5f, 24.5f, 6.5f, 26.5f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_BE, 1, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_BE, 2, {2.5f, 22.5f, 2.5f, 22.5f, 2.5f, 22.5f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_SE, 1, {2.5f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_SE, 2, {12.5f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_BE, 1, {2.5f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_BE, 2, {12.5f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_SE, 1, {2.5f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_SE, 2, {2.5f, 22.5f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_BE, 1, {2.5f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_BE, 2, {2.5f, 22.5f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_SE, 1, {2.5f, 2.5f, 2.5f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_SE, 2, {12.5f, 12.5f, 12.5f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_BE, 1, {2.5f, 4.5f, 6.5f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_BE, 2, {12.5f, 14.5f, 16.5f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_SE, 1, {2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_SE, 2, {2.5f, 22.5f, 2.5f, 22.5f, 2.5f, 22.5f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_BE, 1, {2.5f, 2.5f, 4.5f, 4.5f, 6.5f, 6.5f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_BE, 2, {2.5f, 22.5f, 4.5f, 24.5f, 6.5f, 26.5f}},
};

// Wire level 1.0000005, offset 0.0000005: unity for the plain add of the first row kind only
// (same mode, same channel count, sample-exact); everywhere else they are applied as they are.
const ContributionRow kAtUnity[] = {
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_SE, 1, {1.0f, 2.0f, 3.0f}},
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_SE, 2, {6.000003337860107f, 7.000003814697266f, 8.000004768371582f}},
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_BE, 1, {1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f}},
    {SYPORT_MODE_SE, 1, 0, SYPORT_MODE_BE, 2, {6.000003337860107f, 6.000003337860107f, 6.000003337860107f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_SE, 1,
     {1.0000009536743164f, 1.0000009536743164f, 2.0000014305114746f, 2.0000014305114746f, 3.000001907348633f,
      3.000001907348633f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_SE, 2, {1.0f, 11.0f, 2.0f, 12.0f, 3.0f, 13.0f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_BE, 1,
     {1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f,
      1.0000009536743164f}},
    {SYPORT_MODE_SE, 2, 0, SYPORT_MODE_BE, 2,
     {1.0000009536743164f, 11.000005722045898f, 1.0000009536743164f, 11.000005722045898f, 1.0000009536743164f,
      11.000005722045898f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_SE, 1, {1.0000009536743164f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_SE, 2, {6.000003337860107f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_BE, 1, {1.0000009536743164f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 0, SYPORT_MODE_BE, 2, {6.000003337860107f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_SE, 1, {1.0000009536743164f, 1.0000009536743164f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_SE, 2, {1.0000009536743164f, 11.000005722045898f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_BE, 1, {1.0000009536743164f, 1.0000009536743164f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 2, 0, SYPORT_MODE_BE, 2, {1.0000009536743164f, 11.000005722045898f, 0.0f, 0.0f, 0.0f, 0.0f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_SE, 1, {1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_SE, 2, {6.000003337860107f, 6.000003337860107f, 6.000003337860107f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_BE, 1, {1.0f, 2.0f, 3.0f}},
    {SYPORT_MODE_BE, 1, 1, SYPORT_MODE_BE, 2, {6.000003337860107f, 7.000003814697266f, 8.000004768371582f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_SE, 1,
     {1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f, 1.0000009536743164f,
      1.0000009536743164f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_SE, 2,
     {1.0000009536743164f, 11.000005722045898f, 1.0000009536743164f, 11.000005722045898f, 1.0000009536743164f,
      11.000005722045898f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_BE, 1,
     {1.0000009536743164f, 1.0000009536743164f, 2.0000014305114746f, 2.0000014305114746f, 3.000001907348633f,
      3.000001907348633f}},
    {SYPORT_MODE_BE, 2, 1, SYPORT_MODE_BE, 2, {1.0f, 11.0f, 2.0f, 12.0f, 3.0f, 13.0f}},
};

TEST_F(BlockTest, EveryKindOfWireContributesAsItsRowSays) {
  const struct {
    const char* name;
    float level, offset;
    const ContributionRow* rows;
    size_t count;
  } tables[] = {{"off unity", 2.0f, 0.5f, kOffUnity, std::size(kOffUnity)},
                {"at unity", 1.0000005f, 0.0000005f, kAtUnity, std::size(kAtUnity)}};
  int tick = 1;
  for (const auto& table : tables) {
    for (size_t r = 0; r < table.count; ++r) {
      const ContributionRow& row = table.rows[r];
      SCOPED_TRACE(testing::Message() << table.name << " row " << r);
      TestModule* src = patternSource(module(TestModule::kConstant, 's', 0, 1));
      src->outputs[0]->setMode(row.srcMode);
      src->outputs[0]->setNumChannels(int32_t(row.srcChannels));
      TestModule* dst = module(TestModule::kRecorder, 'd', 1, 0);
      SyInput* in = dst->inputs[0];
      in->setMode(row.inMode);
      in->setNumChannels(int32_t(row.inChannels));
      in->setEnableForceSampleExactMode(row.inForced);
      for (uint32_t k = 0; k < 16; ++k) in->buffer[k] = -7.0f;  // stale samples
      SyConnection* c = wire(src, 0, dst, 0);
      c->setLevel(table.level);
      c->setOffset(table.offset);
      dst->calcBlock(tick++, 3);
      for (uint32_t k = 0; k < row.inChannels * 3; ++k) EXPECT_EQ(in->buffer[k], row.expected[k]) << k;
      EXPECT_EQ(in->buffer[row.inChannels * 3], -7.0f);  // nothing past the block
    }
  }
}

TEST_F(BlockTest, ABlockRateInputReadsOnlyTheFirstFrameOfASampleExactSource) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's', 0, 1, 2));
  TestModule* dst = module(TestModule::kRecorder, 'd', 1, 0, 2);
  dst->inputs[0]->setMode(SYPORT_MODE_BE);
  wire(src, 0, dst, 0);
  dst->calcBlock(1, 64);
  EXPECT_EQ(dst->inputs[0]->buffer[0], 1.0f);
  EXPECT_EQ(dst->inputs[0]->buffer[1], 11.0f);
  for (uint32_t k = 2; k < 128; ++k) ASSERT_EQ(dst->inputs[0]->buffer[k], 0.0f) << k;
}

TEST_F(BlockTest, ASampleExactInputSpreadsABlockRateSourceOverTheBlock) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's', 0, 1, 2));
  src->outputs[0]->setMode(SYPORT_MODE_BE);
  TestModule* dst = module(TestModule::kRecorder, 'd', 1, 0, 2);
  wire(src, 0, dst, 0);
  dst->calcBlock(1, 64);
  for (uint32_t f = 0; f < 64; ++f) {
    ASSERT_EQ(dst->inputs[0]->buffer[2 * f], 1.0f) << f;
    ASSERT_EQ(dst->inputs[0]->buffer[2 * f + 1], 11.0f) << f;
  }
}

// The default block compute loads frame f into the input values, runs doCalc(1) and stores the
// output values into frame f; a block-rate input gives its single value to every frame.
TEST_F(BlockTest, AModuleWithoutItsOwnBlockComputeRunsDoCalcPerFrame) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's', 0, 2));
  src->outputs[1]->setMode(SYPORT_MODE_BE);
  TestModule* m = module(TestModule::kRecorder, 'm', 2, 2);
  m->inputs[1]->setMode(SYPORT_MODE_BE);
  m->outputs[1]->setNumChannels(2);
  wire(src, 0, m, 0);
  wire(src, 1, m, 1);
  m->calcBlock(1, 64);
  EXPECT_EQ(m->calcs, 64);
  EXPECT_EQ(m->lastSteps, 1u);
  EXPECT_EQ(m->blockCalls, 0);
  EXPECT_EQ(src->blockCalls, 1);
  EXPECT_EQ(src->calcs, 0);
  for (int f = 0; f < 64; ++f) {
    ASSERT_EQ(m->log[f], float(f + 1)) << f;
    ASSERT_EQ(m->outputs[0]->buffer[f], float(f + 1)) << f;
    // A block-rate output is written frame by frame too, both channels.
    ASSERT_EQ(m->outputs[1]->buffer[2 * f], float(f + 1)) << f;
  }
  EXPECT_EQ(m->inputs[1]->value[0], 1.0f);  // the block's single value
}

TEST_F(BlockTest, CalcBlockTwiceWithOneTickRunsTheSourcesOnce) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's'));
  TestModule* m = module(TestModule::kRecorder, 'm');
  wire(src, 0, m, 0);
  m->calcBlock(9, 8);
  m->calcBlock(9, 8);
  EXPECT_EQ(TestModule::order, "Smmmmmmmmmmmmmmmm");
}

// The module's flag sends a module with its own block compute through doCalc frame by frame; the
// input's flag makes a block-rate input prepare every frame.
TEST_F(BlockTest, ForceFlagsSelectTheFrameByFramePaths) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's'));
  TestModule* m = patternSource(module(TestModule::kRecorder, 'm'));
  m->inputs[0]->setMode(SYPORT_MODE_BE);
  wire(src, 0, m, 0);
  m->calcBlock(1, 16);
  EXPECT_EQ(m->blockCalls, 1);
  EXPECT_EQ(m->calcs, 0);

  m->setEnableForceSampleExactMode(1);
  m->calcBlock(2, 16);
  EXPECT_EQ(m->blockCalls, 1);
  EXPECT_EQ(m->calcs, 16);
  // The block-rate input gives its first value to every frame ...
  for (int f = 0; f < 16; ++f) ASSERT_EQ(m->log[f], 1.0f) << f;

  // ... until it is forced sample-exact: a sample-exact source, of a different mode, still gives
  // its first frame in every frame, a block-rate one is copied frame by frame.
  m->inputs[0]->setEnableForceSampleExactMode(1);
  m->calcBlock(3, 16);
  for (int f = 0; f < 16; ++f) ASSERT_EQ(m->log[16 + f], 1.0f) << f;
  src->outputs[0]->setMode(SYPORT_MODE_BE);
  m->calcBlock(4, 16);
  for (int f = 0; f < 16; ++f) ASSERT_EQ(m->log[32 + f], float(f + 1)) << f;
}

// interpol 0.5 on a constant 1: 0.5, 0.75, 0.875 ... along the frames, and the next block goes on
// from the last value (by hand: y_n = 1 - 2^-(n+1)). A block-rate input takes one step per block.
TEST_F(BlockTest, SmoothingRunsAlongAndAcrossBlocks) {
  TestModule* one = module(TestModule::kConstant, 'o', 0, 1, 2);
  one->constant[0] = one->constant[1] = 1.0f;
  TestModule* m = module(TestModule::kRecorder, 'm', 2, 0, 2);
  m->inputs[1]->setMode(SYPORT_MODE_BE);
  m->inputs[1]->setNumChannels(1);
  wire(one, 0, m, 0);
  wire(one, 0, m, 1);
  m->inputs[0]->setInterpol(0.5f);
  m->inputs[1]->setInterpol(0.5f);
  const float expected[] = {0.5f, 0.75f, 0.875f, 0.9375f, 0.96875f, 0.984375f};
  m->calcBlock(1, 3);
  m->calcBlock(2, 3);
  // The second block wrote over the first, so look at its three frames.
  for (int f = 0; f < 3; ++f) {
    EXPECT_EQ(m->inputs[0]->buffer[2 * f], expected[3 + f]) << f;
    EXPECT_EQ(m->inputs[0]->buffer[2 * f + 1], expected[3 + f]) << f;
  }
  EXPECT_EQ(m->inputs[0]->prevValue[0], expected[5]);
  EXPECT_EQ(m->inputs[0]->prevValue[1], expected[5]);
  EXPECT_EQ(m->inputs[1]->buffer[0], expected[1]);

  // The same input per sample continues the same sequence.
  m->inputs[0]->value[0] = m->inputs[0]->prevValue[0];
  m->calc(3, 1);
  EXPECT_EQ(m->inputs[0]->value[0], 0.9921875f);
}

TEST_F(BlockTest, LevelAndOffsetFollowTheSum) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's'));
  TestModule* m = module(TestModule::kRecorder, 'm', 1, 0);
  wire(src, 0, m, 0);
  m->inputs[0]->setLevel(2.0f);
  m->inputs[0]->setOffset(-1.0f);
  m->calcBlock(1, 4);
  const float expected[] = {1.0f, 3.0f, 5.0f, 7.0f};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(m->inputs[0]->buffer[f], expected[f]) << f;
}

// A new module's unconnected inputs feed 0 in block evaluation, until a reset or setResetValue
// fills their buffers (per sample the reset value is used at once).
TEST_F(BlockTest, UnconnectedInputsFeedTheirBufferAsResetLeftIt) {
  TestModule* m = module(TestModule::kRecorder, 'm');
  SyInput* in = m->inputs[0];
  in->resetValue = 0.25f;
  in->setLevel(2.0f);
  m->calcBlock(1, 4);
  EXPECT_EQ(m->log[0], 0.0f);
  m->reset();
  m->calcBlock(2, 4);
  EXPECT_EQ(m->log[0], 0.5f);
  EXPECT_EQ(m->log[3], 0.5f);
  m->calc(3, 1);
  EXPECT_EQ(m->log[4], 0.5f);
}

TEST_F(BlockTest, WiresThatCannotBeReadContributeNothing) {
  TestModule* src = patternSource(module(TestModule::kConstant, 's', 0, 1));
  TestModule* dead = patternSource(module(TestModule::kConstant, 'd'));
  TestModule* empty = patternSource(module(TestModule::kConstant, 'e'));
  empty->outputs[0]->setNumChannels(0);
  TestModule* m = module(TestModule::kRecorder, 'm', 2, 0);
  wire(src, 0, m, 0);
  wire(dead, 0, m, 0)->replaceSource(nullptr, 0);
  wire(src, 0, m, 0)->replaceSource(dead, 3);
  wire(empty, 0, m, 0)->setOffset(100.0f);
  // A zero-channel input takes nothing in, whatever feeds it.
  m->inputs[1]->setNumChannels(0);
  m->inputs[1]->buffer[0] = 5.0f;
  wire(src, 0, m, 1);
  m->calcBlock(1, 4);
  const float expected[] = {1.0f, 2.0f, 3.0f, 4.0f};
  for (int f = 0; f < 4; ++f) EXPECT_EQ(m->inputs[0]->buffer[f], expected[f]) << f;
  EXPECT_EQ(dead->blockCalls, 0);
  EXPECT_EQ(empty->blockCalls, 1);
  EXPECT_EQ(m->inputs[1]->buffer[0], 5.0f);
}

// A block whose frames x channels would exceed a buffer anywhere in the reached graph is refused
// before anything runs: no stamp, no buffer, no compute changes.
TEST_F(BlockTest, AnOversizedDirectCalcBlockIsRefusedAndChangesNothing) {
  TestModule* a = patternSource(module(TestModule::kConstant, 'a', 0, 1, 2));  // stereo
  TestModule* b = module(TestModule::kPassPlusOne, 'b', 2, 1);
  TestModule* c = module(TestModule::kPassPlusOne, 'c', 1, 1);
  wire(a, 0, b, 0);
  wire(c, 0, b, 1);  // b and c form a loop
  wire(b, 0, c, 0);
  c->reset();
  TestModule::order.clear();
  const float before = b->inputs[0]->buffer[0];

  host.console.clear();
  c->calcBlock(5, 4097);  // 4097 stereo frames: more than the 8192 samples of a's output
  c->calcBlock(5, -1);
  c->calcBlock(5, 8193);
  EXPECT_EQ(host.console,
            "[---] SyModule::calcBlock: 4097 frames do not fit the 8192-sample port buffers of the "
            "graph (class=\"TestModule\"); block refused.\n"
            "[---] SyModule::calcBlock: 4294967295 frames do not fit the 8192-sample port buffers "
            "of the graph (class=\"TestModule\"); block refused.\n"
            "[---] SyModule::calcBlock: 8193 frames do not fit the 8192-sample port buffers of the "
            "graph (class=\"TestModule\"); block refused.\n");
  EXPECT_EQ(TestModule::order, "");
  EXPECT_EQ(a->tickStamp, -2);
  EXPECT_EQ(b->tickStamp, -2);
  EXPECT_EQ(c->tickStamp, -2);
  EXPECT_EQ(b->inputs[0]->buffer[0], before);

  // 4096 stereo frames fit, and so do 8192 mono frames once the stereo source is gone.
  host.console.clear();
  c->calcBlock(6, 4096);
  b->inputs[0]->disconnect(b->inputs[0]->connections);
  c->calcBlock(7, 8192);
  EXPECT_EQ(host.console, "");
  EXPECT_EQ(a->blockCalls, 1);
  EXPECT_EQ(c->calcs, 4096 + 8192);
}

}  // namespace
