// The reverb model on its own: how its cells are laid out, the values its setters put in force,
// freeze, and one step of a comb and of an all-pass to the bit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "effects/ReverbModel.h"
#include "EffectReference.inc"

namespace {

TEST(ReverbModel, FiltersShareOneMemoryPairwiseWithTheRightChannel23CellsLonger) {
  auto m = std::make_unique<ReverbModel>();
  const int32_t combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  const int32_t allpasses[4] = {556, 441, 341, 225};
  const float* cell = m->memory;
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(m->combLeft[i].memory, cell) << i;
    EXPECT_EQ(m->combLeft[i].size, combs[i]);
    cell += combs[i];
    EXPECT_EQ(m->combRight[i].memory, cell) << i;
    EXPECT_EQ(m->combRight[i].size, combs[i] + 23);
    cell += combs[i] + 23;
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m->allpassLeft[i].memory, cell) << i;
    EXPECT_EQ(m->allpassLeft[i].size, allpasses[i]);
    cell += allpasses[i];
    EXPECT_EQ(m->allpassRight[i].memory, cell) << i;
    EXPECT_EQ(m->allpassRight[i].size, allpasses[i] + 23);
    cell += allpasses[i] + 23;
    EXPECT_EQ(m->allpassLeft[i].feedback, 0.5f);
  }
  EXPECT_EQ(cell, m->memory + 25450);
}

TEST(ReverbModel, StartsSilentWithTheClassicValues) {
  auto m = std::make_unique<ReverbModel>();
  for (float v : m->memory) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(m->wet, 1.0f);  // 0.33333334 x 3 rounds to 1
  EXPECT_EQ(m->roomSize, 0.84f);
  EXPECT_EQ(m->dry, 0.0f);
  EXPECT_EQ(m->damp, 0.2f);
  EXPECT_EQ(m->width, 1.0f);
  EXPECT_EQ(m->gain, 0.015f);
}

TEST(ReverbModel, TheModuleDefaultsPutTheirScaledValuesInForce) {
  // kReverbDefaults from make_reference.py: roomSize 0.9492, damp 0.34, undamp 0.66, wet 0.3,
  // dry 0.8, wetMain 0.27, wetCross 0.03, gain 0.015, each as the binary32 it rounds to.
  auto m = std::make_unique<ReverbModel>();
  m->setRoomSize(0.89f);
  m->setDamp(0.85f);
  m->setWet(0.1f);
  m->setDry(0.4f);
  m->setWidth(0.8f);
  m->setMode(0.0f);
  EXPECT_EQ(m->roomSize, kReverbDefaults[0]);
  EXPECT_EQ(m->damp, kReverbDefaults[1]);
  EXPECT_EQ(m->wet, kReverbDefaults[3]);
  EXPECT_EQ(m->dry, kReverbDefaults[4]);
  EXPECT_EQ(m->wetMain, kReverbDefaults[5]);
  EXPECT_EQ(m->wetCross, kReverbDefaults[6]);
  EXPECT_EQ(m->gain, kReverbDefaults[7]);
  for (const ReverbComb* combs : {m->combLeft, m->combRight}) {
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(combs[i].feedback, m->roomSize);
      EXPECT_EQ(combs[i].damp, m->damp);
      EXPECT_EQ(combs[i].undamp, kReverbDefaults[2]);
    }
  }
}

TEST(ReverbModel, WidthSharesTheWetLevelBetweenOwnAndCrossFeed) {
  auto m = std::make_unique<ReverbModel>();
  m->setWet(0.5f);  // wet 1.5
  m->setWidth(1.0f);
  EXPECT_EQ(m->wetMain, 1.5f);
  EXPECT_EQ(m->wetCross, 0.0f);
  m->setWidth(0.0f);
  EXPECT_EQ(m->wetMain, 0.75f);
  EXPECT_EQ(m->wetCross, 0.75f);
}

TEST(ReverbModel, FreezeRecirculatesUndampedAndUnfedAndSurvivesMute) {
  auto m = std::make_unique<ReverbModel>();
  m->setRoomSize(0.5f);
  m->setDamp(0.5f);
  m->memory[10] = 0.25f;
  m->setMode(0.5f);
  EXPECT_EQ(m->gain, 0.0f);
  EXPECT_EQ(m->roomFeedback, 1.0f);
  EXPECT_EQ(m->dampInForce, 0.0f);
  EXPECT_EQ(m->combLeft[3].undamp, 1.0f);
  m->mute();
  EXPECT_EQ(m->memory[10], 0.25f);

  m->setMode(0.0f);  // back: the values as set are in force again
  EXPECT_EQ(m->gain, 0.015f);
  EXPECT_EQ(m->roomFeedback, m->roomSize);
  EXPECT_EQ(m->combLeft[3].damp, m->damp);
  m->mute();
  EXPECT_EQ(m->memory[10], 0.0f);
}

TEST(ReverbModel, ACombStepRoundsItsStoresAndFlushesDenormals) {
  // kCombSteps from make_reference.py: x is a binary64 local (the gained input), so the cell
  // written is x + feedback x filterState rounded once; a denormal cell reads as 0; a filter
  // state that falls to a denormal is stored as 0; in freeze the cell comes back unchanged.
  for (const CombStep& c : kCombSteps) {
    float cell = c.cell;
    ReverbComb comb;
    comb.feedback = c.feedback;
    comb.damp = c.damp;
    comb.undamp = c.undamp;
    comb.filterState = c.filterState;
    comb.memory = &cell;
    comb.size = 1;
    EXPECT_EQ(comb.process(c.x), double(c.y)) << c.cell;
    EXPECT_EQ(comb.filterState, c.newFilterState) << c.cell;
    EXPECT_EQ(cell, c.newCell) << c.cell;
    EXPECT_EQ(comb.index, 0);  // wrapped at its size
  }
}

TEST(ReverbModel, AnAllpassStepAnswersInDoubleAndStoresRounded) {
  // kAllpassSteps from make_reference.py: result b - x in binary64, cell x + 0.5 b rounded.
  for (const AllpassStep& c : kAllpassSteps) {
    float cell = c.cell;
    ReverbAllpass a;
    a.feedback = 0.5f;
    a.memory = &cell;
    a.size = 1;
    EXPECT_EQ(a.process(c.x), c.result) << c.cell;
    EXPECT_EQ(cell, c.newCell) << c.cell;
  }
}

TEST(ReverbModel, AStrideOfZeroRunsOneValueAndProcessAddingAdds) {
  auto a = std::make_unique<ReverbModel>();
  auto b = std::make_unique<ReverbModel>();
  for (ReverbModel* m : {a.get(), b.get()}) {
    m->setDry(0.5f);  // dry 1: the first sample is the input plus nothing yet from the filters
    m->setWet(0.0f);
  }
  const float in[4] = {0.25f, -0.5f, 0.125f, 0.0f};
  float outL = 1.0f, outR = 2.0f;
  a->processAdding(&in[0], &in[1], &outL, &outR, 1, 0);
  EXPECT_EQ(outL, 1.25f);
  EXPECT_EQ(outR, 1.5f);
  float out[4] = {9, 9, 9, 9};
  b->processReplacing(in, in + 1, out, out + 1, 2, 2);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[1], -0.5f);
  EXPECT_EQ(out[2], 0.125f);
  EXPECT_EQ(out[3], 0.0f);
  b->processReplacing(in, in + 1, out, out + 1, 0, 2);  // nothing to do
  b->processReplacing(in, in + 1, out, out + 1, -3, 2);
  EXPECT_EQ(out[0], 0.25f);
}

TEST(ReverbModel, AStrideOfZeroOnCellsThatAreInputAndOutputFeedsEachFrameTheLastOne) {
  // With pointers that stay on one value, a frame reads what the frame before wrote, as if the
  // frames came one call each.
  auto many = std::make_unique<ReverbModel>();
  auto single = std::make_unique<ReverbModel>();
  for (ReverbModel* m : {many.get(), single.get()}) {
    m->setDry(0.6f);
    m->setWet(0.5f);
  }
  float manyL = 0.75f, manyR = -0.25f, singleL = 0.75f, singleR = -0.25f;
  many->processReplacing(&manyL, &manyR, &manyL, &manyR, 5, 0);
  for (int k = 0; k < 5; ++k)
    single->processReplacing(&singleL, &singleR, &singleL, &singleR, 1, 0);
  EXPECT_EQ(manyL, singleL);
  EXPECT_EQ(manyR, singleR);
  EXPECT_NE(manyL, 0.75f);
}

TEST(ReverbModel, ANonFiniteInputDoesNotStayInTheFilters) {
  // One infinite sample would otherwise recirculate for ever (and, frozen, survive every reset);
  // the filters keep finite values only, so the reverb is clean once the input is.
  auto m = std::make_unique<ReverbModel>();
  const float bad[2] = {INFINITY, NAN};
  float l = 0.0f, r = 0.0f;
  m->processReplacing(&bad[0], &bad[1], &l, &r, 1, 0);
  for (float v : m->memory) ASSERT_TRUE(std::isfinite(v));
  const float zero = 0.0f;
  for (int k = 0; k < 4000; ++k) {
    m->processReplacing(&zero, &zero, &l, &r, 1, 0);
    ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << k;
  }
}

}  // namespace
