// The noise module: seeds drawn from the shared random source at init, the multiplicative
// generator per channel, its silence from a zero seed, and per-sample and block renders that
// advance the generators alike.
#include "SourceFixture.h"
#include "sources/SyModuleOscNoise1.h"

namespace {

using Noise = SyModuleOscNoise1;
using NoiseTest = SourceFixture;

// The shared source starts at state 1 in this process: its first draws are 41, 18467, 6334, 26500
// (state = state x 214013 + 2531011, bits 16 ... 30, worked out by hand and with python3).
TEST_F(NoiseTest, ModulesInitialisedOneAfterTheOtherGetTheNextTwoDraws) {
  Noise* a = make<Noise>();
  Noise* b = make<Noise>();
  EXPECT_EQ(a->kernel.seed[0], 41);
  EXPECT_EQ(a->kernel.seed[1], 18467);
  EXPECT_EQ(b->kernel.seed[0], 6334);
  EXPECT_EQ(b->kernel.seed[1], 26500);
  EXPECT_NE(step(a), step(b));
}

// seed = seed x 16807 modulo 2^32 as a signed integer, value = seed x 2^-31 (python3):
//   from 41:    0.0003208811394870281, -0.6069507002830505, 0.9797760248184204, -0.9047343730926514
//   from 18467: 0.1445295661687851, -0.8916674852371216, -0.2555261254310608
TEST_F(NoiseTest, EachChannelRunsItsOwnGenerator) {
  Noise* m = make<Noise>();
  m->outputs[0]->setNumChannels(2);
  const std::vector<float> out = renderSamples(m, 3);
  const float expected[] = {0.0003208811394870281f, 0.1445295661687851f, -0.6069507002830505f,
                            -0.8916674852371216f,   0.9797760248184204f, -0.2555261254310608f};
  ASSERT_EQ(out.size(), 6u);
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(out[k], expected[k]) << k;
}

// Level and offset of the output port apply; reset does not reseed, so the sequence goes on
// (python3: float(value x 0.5 + 0.25) of the values from seed 41).
TEST_F(NoiseTest, ResetContinuesTheSequenceUnderLevelAndOffset) {
  Noise* m = make<Noise>();
  m->outputs[0]->setLevel(0.5f);
  m->outputs[0]->setOffset(0.25f);
  EXPECT_EQ(step(m), 0.25016042590141296f);
  EXPECT_EQ(step(m), -0.05347535014152527f);
  m->reset();
  EXPECT_EQ(step(m), 0.7398880124092102f);
  EXPECT_EQ(step(m), -0.20236718654632568f);
}

// Without an additive term 0 x 16807 stays 0.
TEST_F(NoiseTest, AZeroSeedStaysSilent) {
  Noise* m = make<Noise>();
  m->kernel.seed[0] = 0;
  for (int k = 0; k < 100; ++k) ASSERT_EQ(step(m), 0.0f) << k;
  m->outputs[0]->setOffset(0.125f);
  EXPECT_EQ(step(m), 0.125f);
  EXPECT_EQ(m->kernel.seed[0], 0);
}

class NoiseBlockTest : public NoiseTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(NoiseBlockTest, BlockAndPerSampleRendersAreIdentical) {
  Noise* perSample = make<Noise>();
  Noise* block = make<Noise>();
  block->kernel.seed[0] = perSample->kernel.seed[0];
  block->kernel.seed[1] = perSample->kernel.seed[1];
  for (Noise* m : {perSample, block}) {
    m->outputs[0]->setNumChannels(GetParam());
    m->outputs[0]->setLevel(0.75f);
    m->outputs[0]->setOffset(-0.125f);
  }
  for (int round = 0; round < 3; ++round) {
    const std::vector<float> a = renderSamples(perSample, 1000);
    const std::vector<float> b = renderBlocks(block, 1000, 1000);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(a[k], b[k]) << round << " " << k;
  }
  EXPECT_EQ(block->kernel.seed[0], perSample->kernel.seed[0]);
  EXPECT_EQ(block->kernel.seed[1], perSample->kernel.seed[1]);
}

INSTANTIATE_TEST_SUITE_P(Channels, NoiseBlockTest, ::testing::Values(1, 2));

}  // namespace
