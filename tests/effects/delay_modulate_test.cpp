// The modulated delay: its ports, the fixed tap's length, the feedback blend, the modulated
// tap's truncation and extrapolation, the LFO's limits and wrap, and two settings to the bit.
#include <cmath>
#include <iterator>
#include <limits>

#include "DelayTest.h"

namespace {

#include "DelayReference.inc"

using ModulateDelayTest = DelayTest;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(ModulateDelayTest, InitDeclaresNineInputsAndOneOutput) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  constexpr int32_t BE = SYPORT_MODE_BE, SE = SYPORT_MODE_SE;
  const Row rows[] = {
      {"smp", SE, -1, 1, 1},         {"amount", BE, 0, 1, 1},       {"millisec", BE, 0, 1000, 250},
      {"feedback", BE, 0, 1, 0.6f},  {"depth", BE, 0, 1, 0},        {"speed", BE, 0.01f, 16000, 5},
      {"modamount", BE, 0, 1, 0},    {"dlyamount", BE, 0, 1, 0.5f}, {"modfbkamount", BE, 0, 1, 0},
  };
  SyModule* m = modulate();
  ASSERT_EQ(m->numInputs, std::size(rows));
  for (uint32_t i = 0; i < m->numInputs; ++i) {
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
  EXPECT_EQ(m->outputs[0]->mode, SE);
}

// A pure delay: only the fixed tap, fully wet, no feedback.
void pureDelay(SyModule* m) {
  set(m, "depth", 0.0f);
  set(m, "dlyamount", 1.0f);
  set(m, "modamount", 0.0f);
  set(m, "amount", 1.0f);
  set(m, "feedback", 0.0f);
}

TEST_F(ModulateDelayTest, TheFixedTapLiesExactlyLStepsBehind) {
  const struct { float mixRate, millisec; int32_t steps; int echo; } cases[] = {
      {44100, 250, 1, 11025}, {8000, 250, 1, 2000},  {8000, 0, 1, 1},
      {96000, 1000, 1, 48000},  // the whole ring: the cell is read before it is rewritten
      {8000, 250, 2, 1000},   {8000, 1e30f, 1, 48000}, {8000, -5, 1, 1}, {8000, kNaN, 1, 1},
  };
  for (const auto& c : cases) {
    SyModule* m = modulate(c.mixRate);
    pureDelay(m);
    set(m, "millisec", c.millisec);
    drive(m, "smp", impulse(50000));
    EXPECT_EQ(firstEcho(m, 50000, c.steps), c.echo)
        << c.mixRate << " Hz, " << c.millisec << " ms, n " << c.steps;
  }
}

// L = 4, amount 0.5, dlyamount 0.5, feedback 1, an impulse. By hand: step 0 writes 1 + 0.5;
// step 4 reads g = 1.5: H = 0.5 x 0.5 x 1.5 = 0.375, P = 0.5 x 1.5 = 0.75, and writes
// (1 - mf) P + mf H; step 8 outputs 0.25 x that.
TEST_F(ModulateDelayTest, ModFbkAmountTakesTheFeedbackFromTheOutputInsteadOfTheTapMix) {
  const struct { float mf; float fed, out8; } cases[] = {
      {0.0f, 0.75f, 0.1875f}, {1.0f, 0.375f, 0.09375f}, {0.5f, 0.5625f, 0.140625f},
  };
  for (const auto& c : cases) {
    SyModuleDlyModulate* m = modulate();
    set(m, "millisec", 0.5f);
    set(m, "amount", 0.5f);
    set(m, "dlyamount", 0.5f);
    set(m, "feedback", 1.0f);
    set(m, "modfbkamount", c.mf);
    drive(m, "smp", impulse(100));
    const std::vector<float> out = run(m, 9);
    EXPECT_EQ(out[0], 0.5f) << c.mf;
    EXPECT_EQ(out[4], 0.375f) << c.mf;
    EXPECT_EQ(m->kernel.memory[4], c.fed) << c.mf;
    EXPECT_EQ(out[8], c.out8) << c.mf;
  }
}

TEST_F(ModulateDelayTest, TheOutputLevelAndOffsetStayOutOfTheMemory) {
  SyModuleDlyModulate* m = modulate();
  set(m, "amount", 0.5f);
  set(m, "feedback", 1.0f);
  set(m, "modfbkamount", 1.0f);
  m->outputs[0]->level = 2.0f;
  m->outputs[0]->offset = 0.125f;
  drive(m, "smp", impulse(100));
  EXPECT_EQ(step(m), 1.125f);       // H = 0.5 (dry only), then x 2 + 0.125
  EXPECT_EQ(m->kernel.memory[0], 1.5f);    // x + H, without the level and offset
}

// The LFO held at a quarter turn: float32(sin(float32(pi / 2))) = 1.0 (python3), and at the
// LFO's lowest rate it stays there for thousands of steps. L = 16.
class HeldLfoTest : public DelayTest {
 protected:
  void SetUp() override {
    DelayTest::SetUp();
    m = modulate();
    set(m, "millisec", 2.0f);
    set(m, "speed", 0.0f);
    set(m, "amount", 1.0f);
    set(m, "feedback", 0.0f);
    set(m, "modamount", 1.0f);
    set(m, "dlyamount", 0.0f);
    m->kernel.lfoPhase = 1.5707963705062866f;
  }
  SyModuleDlyModulate* m = nullptr;
};

// The tap lies L (1 - depth s) behind the write cell; depth is used as it comes.
TEST_F(HeldLfoTest, TheModulatedTapLiesLTimesOneMinusDepthBehind) {
  const struct { float depth; int echo; } cases[] = {{0.5f, 8}, {0.0f, 16}, {-0.5f, 24}, {0.75f, 4}};
  for (const auto& c : cases) {
    m->reset();
    m->kernel.lfoPhase = 1.5707963705062866f;
    set(m, "depth", c.depth);
    SyInput* smp = input(m, "smp");
    while (smp->connections != nullptr) smp->disconnect(smp->connections);
    drive(m, "smp", impulse(100));
    EXPECT_EQ(firstEcho(m, 60), c.echo) << "depth " << c.depth;
  }
}

// depth 1/32, L = 16: the tap is 0.5 cell nearer than the fixed one. From write cell 100,
// p = 84.5 interpolates cells 84 and 85; from write cell 0, p = -15.5 truncates to -15 with
// f = -0.5 and extrapolates from cells -15 and -14 (47985, 47986): 1.5 D[m] - 0.5 D[m + 1].
TEST_F(HeldLfoTest, BelowCellZeroTheModulatedTapExtrapolates) {
  set(m, "depth", 0.03125f);
  set(m, "smp", 0.0f);
  m->kernel.memory[84] = 2.0f;
  m->kernel.memory[85] = 1.0f;
  m->kernel.memory[47984] = 4.0f;  // what floor(p) would take in
  m->kernel.memory[47985] = 2.0f;
  m->kernel.memory[47986] = 1.0f;
  EXPECT_EQ(step(m), 2.5f);
  m->kernel.writeIndex = 100;
  EXPECT_EQ(step(m), 1.5f);
}

// A tap position that is no longer a number reads the fixed tap; a far one stays in the ring.
TEST_F(HeldLfoTest, AnInfiniteOrNaNDepthReadsTheFixedTap) {
  for (float depth : {kInf, -kInf, kNaN}) {
    m->reset();
    m->kernel.lfoPhase = 1.5707963705062866f;
    set(m, "depth", depth);
    SyInput* smp = input(m, "smp");
    while (smp->connections != nullptr) smp->disconnect(smp->connections);
    drive(m, "smp", impulse(100));
    EXPECT_EQ(firstEcho(m, 60), 16) << "depth " << depth;
  }
}

// A depth of 1e30 puts the tap some 1.6e31 cells away, a whole number: reduced into the ring by
// whole multiples of 48000 it reads one cell, with no fraction. python3: p = float32(1e30) x 16
// (exact; adding k0 = -16 rounds back to it), and int(p) % 48000 = 32640.
TEST_F(HeldLfoTest, AFarTapIsReducedIntoTheRing) {
  set(m, "depth", 1e30f);
  set(m, "smp", 0.0f);
  m->kernel.memory[32640] = 0.75f;
  EXPECT_EQ(step(m), 0.75f);
}

// lfoPhase after one and two steps. python3, with struct rounding: inc = float32(rate x
// 6.283185307179586 x n / mixRate), phase = float32(phase + inc), minus float32(2 pi) once, then
// fmod by it while still not below: a rate above the step rate turns more than once a step.
TEST_F(ModulateDelayTest, TheLfoRateIsLimitedAndItsPhaseKeptBelowTwoPi) {
  const struct { float mixRate, speed; int32_t steps; float after1, after2; } cases[] = {
      {8000, 0, 1, 7.853981287553324e-08f, 1.570796257510665e-07f},  // 0.0001 Hz
      {8000, -5, 1, 7.853981287553324e-08f, 1.570796257510665e-07f},
      {8000, 5, 1, 0.003926991019397974f, 0.007853982038795948f},
      {8000, 20000, 1, 0.0f, 0.0f},                                   // 16000 Hz: 4 pi a step
      {8000, kInf, 1, 0.0f, 0.0f},
      {48000, 16000, 1, 2.094395160675049f, 4.188790321350098f},
      {48000, 20000, 2, 4.188790321350098f, 2.094395160675049f},
      {8000, 3000, 1, 2.356194496154785f, 4.71238899230957f},
      {8000, 7000, 3, 3.9269890785217285f, 1.5707921981811523f},       // 2.6 turns a step
      {8000, kNaN, 1, 0.0f, 0.0f},                                     // restarts at 0
  };
  for (const auto& c : cases) {
    SyModuleDlyModulate* m = modulate(c.mixRate);
    set(m, "speed", c.speed);
    step(m, c.steps);
    EXPECT_EQ(m->kernel.lfoPhase, c.after1) << c.mixRate << " Hz, speed " << c.speed << ", n " << c.steps;
    step(m, c.steps);
    EXPECT_EQ(m->kernel.lfoPhase, c.after2) << c.mixRate << " Hz, speed " << c.speed << ", n " << c.steps;
  }
}

TEST_F(ModulateDelayTest, TheWriteCellGoesRoundTheWholeRing) {
  SyModuleDlyModulate* m = modulate();
  set(m, "millisec", 1.0f);
  run(m, 47999);
  EXPECT_EQ(m->kernel.writeIndex, 47999);
  run(m, 1);
  EXPECT_EQ(m->kernel.writeIndex, 0);
  run(m, 1);
  EXPECT_EQ(m->kernel.writeIndex, 1);
}

TEST_F(ModulateDelayTest, EachChannelHasItsOwnMemory) {
  SyModuleDlyModulate* m = modulate();
  pureDelay(m);
  set(m, "millisec", 1.0f);  // L = 8
  SyInput* smp = input(m, "smp");
  smp->setNumChannels(2);
  m->outputs[0]->setNumChannels(2);
  for (int k = 0; k < 20; ++k) {
    smp->value[0] = k == 0 ? 1.0f : 0.0f;
    smp->value[1] = k == 3 ? -0.5f : 0.0f;
    m->doCalc(1);
    EXPECT_EQ(m->outputs[0]->value[0], k == 8 ? 1.0f : 0.0f) << k;
    EXPECT_EQ(m->outputs[0]->value[1], k == 11 ? -0.5f : 0.0f) << k;
  }
  EXPECT_EQ(m->kernel.memory[DlyModulateKernel::kRingSize + 3], -0.5f);
}

TEST_F(ModulateDelayTest, ResetClearsTheMemoryPhaseAndWriteCell) {
  SyModuleDlyModulate* m = modulate();
  set(m, "depth", 0.5f);
  set(m, "modamount", 0.5f);
  run(m, 3000);
  m->reset();
  EXPECT_EQ(m->kernel.writeIndex, 0);
  EXPECT_EQ(m->kernel.lfoPhase, 0.0f);
  for (uint32_t k = 0; k < 2 * uint32_t(DlyModulateKernel::kRingSize); ++k)
    ASSERT_EQ(m->kernel.memory[k], 0.0f) << k;
}

// Settings of make_delay_reference.py: L = 16 with a 300 Hz sweep of half the length (the tap
// starts below cell 0); L = 5 at three periods a step, depth 1.7, the LFO at its 16000 Hz limit.
TEST_F(ModulateDelayTest, TwoSettingsMatchTheReferenceToTheBit) {
  struct Setting { int32_t steps; float level, offset, amount, millisec, feedback, depth, speed,
                   modamount, dlyamount, modfbkamount; const float* expected; int n; };
  const Setting settings[] = {
      {1, 0.9f, 0.01f, 0.8f, 2.0f, 0.6f, 0.5f, 300.0f, 0.7f, 0.5f, 0.3f, kModulate1,
       int(std::size(kModulate1))},
      {3, 1.0f, 0.0f, 1.0f, 2.0f, 0.9f, 1.7f, 20000.0f, 0.5f, 0.5f, 0.8f, kModulate2,
       int(std::size(kModulate2))},
  };
  for (const Setting& s : settings) {
    SyModuleDlyModulate* m = modulate();
    m->outputs[0]->level = s.level;
    m->outputs[0]->offset = s.offset;
    set(m, "amount", s.amount);
    set(m, "millisec", s.millisec);
    set(m, "feedback", s.feedback);
    set(m, "depth", s.depth);
    set(m, "speed", s.speed);
    set(m, "modamount", s.modamount);
    set(m, "dlyamount", s.dlyamount);
    set(m, "modfbkamount", s.modfbkamount);
    drive(m, "smp", std::vector<float>(std::begin(kSignal), std::end(kSignal)));
    const std::vector<float> out = runSteps(m, s.n, s.steps);
    for (int k = 0; k < s.n; ++k) EXPECT_EQ(out[k], s.expected[k]) << "steps " << s.steps << ", step " << k;
  }
}

}  // namespace
