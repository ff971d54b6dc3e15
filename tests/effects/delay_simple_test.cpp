// The simple delay: its ports, the delay length and its rounding, the read tap, feedback,
// freeze, the smoothing pass, the memory speed and its wrap, and two settings to the bit.
#include <cmath>
#include <iterator>
#include <limits>

#include "DelayTest.h"

namespace {

#include "DelayReference.inc"

using SimpleDelayTest = DelayTest;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST_F(SimpleDelayTest, InitDeclaresNineInputsAndOneOutput) {
  struct Row { const char* name; int32_t mode; float min, max, reset; };
  constexpr int32_t BE = SYPORT_MODE_BE, SE = SYPORT_MODE_SE;
  const Row rows[] = {
      {"smp", SE, -1, 1, 1},      {"amount", BE, 0, 1, 1},    {"millisec", BE, 0, 1000, 250},
      {"feedback", BE, 0, 1, 0},  {"timeshift", BE, 0, 1, 0}, {"sync", BE, 0, 1, 0},
      {"dampen", BE, 0, 1, 0},    {"freeze", BE, 0, 1, 0},    {"speed", BE, -4, 4, 1},
  };
  SyModule* m = simple();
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
  EXPECT_EQ(m->outputs[0]->numChannels, 1u);
}

// amount 1, feedback 0, speed 1, timeshift 0: an impulse comes back once, L - 1 steps later
// (with L = 1 the one cell is read before it is written, so one step later).
TEST_F(SimpleDelayTest, TheEchoComesLMinusOneStepsLater) {
  const struct { float mixRate, millisec; int32_t steps; float sync, tick; int echo; } cases[] = {
      {44100, 250, 1, 0, 1, 11024},  // L = 11025
      {8000, 250, 1, 0, 1, 1999},    // L = 2000 at the initial mix rate
      {8000, 0, 1, 0, 1, 1},         // L = 1
      {96000, 1000, 1, 0, 1, 47999}, // L = 48000 (500 ms), not 96000
      {8000, 250, 2, 0, 1, 999},     // two sample periods a step halve L
      {8000, 250, 1, 1, 0.5f, 999},  // synced: 250 tick durations of 0.5 ms
      // 5 x 0.175 rounds to 0.875 exactly before it scales the mix rate: L = 7; unrounded
      // (0.87499998509883880) it would give 6. python3: struct round trip of 5 * float32(0.175).
      {8000, 5, 1, 1, 0.175f, 6},
      {8000, 1e30f, 1, 0, 1, 47999},  // limited to the ring
      {8000, -5, 1, 0, 1, 1},
      {8000, kNaN, 1, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SyModuleDlySimple* m = simple(c.mixRate);
    set(m, "millisec", c.millisec);
    set(m, "sync", c.sync);
    m->setTickDuration(c.tick);
    drive(m, "smp", impulse(50000));
    EXPECT_EQ(firstEcho(m, 50000, c.steps), c.echo)
        << c.mixRate << " Hz, " << c.millisec << " ms, n " << c.steps << ", tick " << c.tick;
  }
}

// L = 10 (1.25 ms at 8000 Hz).
TEST_F(SimpleDelayTest, FeedbackRepeatsTheEchoAtThatShareOfItsHeight) {
  SyModuleDlySimple* m = simple();
  set(m, "millisec", 1.25f);
  set(m, "feedback", 0.5f);
  drive(m, "smp", impulse(100));
  const std::vector<float> out = run(m, 40);
  for (int k = 1; k < 40; ++k) {
    const float expected = k == 9 ? 1.0f : k == 18 ? 0.5f : k == 27 ? 0.25f : k == 36 ? 0.125f : 0.0f;
    EXPECT_EQ(out[k], expected) << "step " << k;
  }
}

// sh = trunc(timeshift x L): each unit shortens the echo by one step up to L - 2; at L - 1 the
// tap reads the write cell before it is written (L steps), and at L it never meets cell 0.
TEST_F(SimpleDelayTest, TheTimeShiftMovesTheReadTap) {
  const struct { float timeshift; int echo; } cases[] = {
      {0.0f, 9}, {0.25f, 7}, {0.3f, 6}, {0.8f, 1}, {0.95f, 10}, {1.0f, -1}, {5.0f, -1}, {-3.0f, 9},
      // python3: float32(0.9) x 10 = 8.99999976158, which truncates to 8; float32(0.3) x 10 =
      // 3.00000011921, to 3.
      {0.9f, 1},
  };
  for (const auto& c : cases) {
    SyModuleDlySimple* m = simple();
    set(m, "millisec", 1.25f);  // L = 10
    set(m, "timeshift", c.timeshift);
    drive(m, "smp", impulse(100));
    EXPECT_EQ(firstEcho(m, 60), c.echo) << "timeshift " << c.timeshift;
  }
}

TEST_F(SimpleDelayTest, TheOutputLevelAndOffsetStayOutOfTheMemory) {
  SyModuleDlySimple* m = simple();
  set(m, "millisec", 1.25f);
  set(m, "feedback", 0.5f);
  m->outputs[0]->level = 2.0f;
  m->outputs[0]->offset = 0.125f;
  drive(m, "smp", impulse(100));
  const std::vector<float> out = run(m, 19);
  EXPECT_EQ(out[9], 2.125f);
  EXPECT_EQ(out[18], 1.125f);  // 2 x 0.5 + 0.125: the repeat was fed back before the level
  EXPECT_EQ(out[5], 0.125f);
}

// L = 8, cells 0 ... 7 filled with 1 ... 8 (amount 1, feedback 0), then frozen.
class FrozenDelayTest : public DelayTest {
 protected:
  void SetUp() override {
    DelayTest::SetUp();
    m = simple();
    set(m, "millisec", 1.0f);
    drive(m, "smp", {1, 2, 3, 4, 5, 6, 7, 8, -1, -1});
    run(m, 8);
    for (int j = 0; j < 8; ++j) ASSERT_EQ(m->kernel.memory[j], float(j + 1));
    ASSERT_EQ(m->kernel.position, 0.0f);
    set(m, "freeze", 1.0f);
  }
  std::vector<float> ring() const { return std::vector<float>(m->kernel.memory, m->kernel.memory + 8); }
  SyModuleDlySimple* m = nullptr;
};

TEST_F(FrozenDelayTest, FreezeLoopsTheMemoryAndIgnoresTheInput) {
  set(m, "amount", 0.5f);
  const std::vector<float> before = ring();
  const std::vector<float> out = run(m, 40);
  for (int k = 0; k < 40; ++k) EXPECT_EQ(out[k], 0.5f * float((k + 1) % 8 + 1)) << "step " << k;
  EXPECT_EQ(ring(), before);
}

// The pass runs in the step that brings the counter to 2048: the 2040th frozen step.
TEST_F(FrozenDelayTest, DampenOneShiftsTheRingByOneCellPerPass) {
  set(m, "dampen", 1.0f);
  run(m, 2039);
  EXPECT_EQ(ring(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  run(m, 1);
  EXPECT_EQ(ring(), (std::vector<float>{8, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(m->kernel.dampCounter, 0);
}

TEST_F(FrozenDelayTest, ADampenAboveOneCountsAsOne) {
  set(m, "dampen", 7.0f);
  run(m, 2040);
  EXPECT_EQ(ring(), (std::vector<float>{8, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(FrozenDelayTest, WithoutDampenNoPassRunsButTheCounterCountsDown) {
  for (float d : {0.0f, -1.0f, kNaN}) {
    set(m, "dampen", d);
    const int32_t before = m->kernel.dampCounter;
    run(m, 2050);
    EXPECT_EQ(ring(), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8})) << d;
    EXPECT_EQ(m->kernel.dampCounter, (before + 2050) % 2048) << d;
  }
}

// d = 0.5: each cell becomes the mean of itself and its predecessor before the pass, the first
// one's predecessor being the last cell; a result too small to change a sum with 10 becomes 0.
TEST_F(FrozenDelayTest, ThePassAveragesNeighboursAndFlushesTinyValues) {
  const float cells[8] = {2, 4, 0, 1e-30f, 0, 0, 0, 6};
  for (int j = 0; j < 8; ++j) m->kernel.memory[j] = cells[j];
  set(m, "dampen", 0.5f);
  run(m, 2040);
  // By hand: 2 - 0.5 (2 - 6) = 4, 4 - 0.5 (4 - 2) = 3, 0 - 0.5 (0 - 4) = 2, 1e-30 - 0.5 (1e-30)
  // = 5e-31 -> 0, 0 - 0.5 (0 - 1e-30) = 5e-31 -> 0, 0, 0, 6 - 0.5 (6 - 0) = 3.
  EXPECT_EQ(ring(), (std::vector<float>{4, 3, 2, 0, 0, 0, 0, 3}));
}

// The position moves 1/speed cells a step, at most 32 either way, and stays in [0, L): forward
// it restarts at 0, backward it wraps round from the ring's start to its end. L = 100.
TEST_F(SimpleDelayTest, ThePositionAdvancesOneOverSpeedCells) {
  const struct { float speed; float after1, after3; } cases[] = {
      {1.0f, 1, 3},
      {2.0f, 0.5f, 1.5f},
      {0.25f, 4, 12},
      {3.0f, 0.3333333432674408f, 1.0f},  // python3: three struct-rounded sums of float32(1/3)
      {1.0f / 64, 32, 96},                // 64 cells a step, limited to 32
      {0.0f, 0, 0},
      {-1.0f, 99, 97},
      {-0.5f, 98, 94},
      {-1.0f / 64, 68, 4},                // 32 cells back a step: 100 - 32, 100 - 96
      {1e-38f, 32, 96},                   // 1/speed is infinite as a float
      {-1e-38f, 68, 4},
      {kInf, 0, 0},
      {-kInf, 0, 0},
      {kNaN, 0, 0},                       // held like speed 0
  };
  for (const auto& c : cases) {
    SyModuleDlySimple* m = simple();
    set(m, "millisec", 12.5f);
    set(m, "speed", c.speed);
    step(m);
    EXPECT_EQ(m->kernel.position, c.after1) << "speed " << c.speed;
    run(m, 2);
    EXPECT_EQ(m->kernel.position, c.after3) << "speed " << c.speed;
  }
}

TEST_F(SimpleDelayTest, AtSpeedZeroTheSameCellIsReadAndRewritten) {
  SyModuleDlySimple* m = simple();
  set(m, "millisec", 1.0f);
  set(m, "speed", 0.0f);
  set(m, "amount", 0.5f);
  set(m, "feedback", 1.0f);
  drive(m, "smp", {0.25f, 0.5f});
  run(m, 5);
  EXPECT_EQ(m->kernel.position, 0.0f);
  // Read cell 1, never written: y = 0.5 x; cell 0 holds y + x of the last step, x = 0.25.
  EXPECT_EQ(m->kernel.memory[0], 0.375f);
  EXPECT_EQ(m->kernel.memory[1], 0.0f);
}

// Speed 2 writes each cell on two steps, so the echo of a two-step pulse takes 2 (L - 1) steps.
TEST_F(SimpleDelayTest, SpeedTwoDoublesTheEchoTime) {
  SyModuleDlySimple* m = simple();
  set(m, "millisec", 1.0f);  // L = 8
  set(m, "speed", 2.0f);
  std::vector<float> pulse(100, 0.0f);
  pulse[0] = pulse[1] = 1.0f;
  drive(m, "smp", pulse);
  const std::vector<float> out = run(m, 20);
  for (int k = 2; k < 20; ++k)
    EXPECT_EQ(out[k], k == 14 || k == 15 ? 1.0f : 0.0f) << "step " << k;
}

// A length that shrinks below the position: that step still writes its cell (inside the ring),
// then the position restarts at 0 and reading and writing keep to the first L cells.
TEST_F(SimpleDelayTest, AShorterLengthConfinesTheRingToItsFirstCells) {
  SyModuleDlySimple* m = simple();
  set(m, "millisec", 5.0f);  // L = 40
  set(m, "amount", 0.0f);
  drive(m, "smp", {0.5f});
  run(m, 30);
  set(m, "millisec", 1.0f);  // L = 8
  run(m, 1);
  EXPECT_EQ(m->kernel.memory[30], 0.5f);
  EXPECT_EQ(m->kernel.position, 0.0f);
  for (int j = 8; j < 40; ++j) m->kernel.memory[j] = 0.0f;
  run(m, 50);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(m->kernel.memory[j], 0.5f) << j;
  for (int j = 8; j < 48000; ++j) ASSERT_EQ(m->kernel.memory[j], 0.0f) << j;
}

// Two channels, through the compute step directly: each channel has its own block.
TEST_F(SimpleDelayTest, EachChannelHasItsOwnMemory) {
  SyModuleDlySimple* m = simple();
  set(m, "millisec", 1.0f);  // L = 8
  SyInput* smp = input(m, "smp");
  smp->setNumChannels(2);
  m->outputs[0]->setNumChannels(2);
  std::vector<float> left, right;
  for (int k = 0; k < 20; ++k) {
    smp->value[0] = k == 0 ? 1.0f : 0.0f;
    smp->value[1] = k == 2 ? -0.5f : 0.0f;
    m->doCalc(1);
    left.push_back(m->outputs[0]->value[0]);
    right.push_back(m->outputs[0]->value[1]);
  }
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(left[k], k == 7 ? 1.0f : 0.0f) << k;
    EXPECT_EQ(right[k], k == 9 ? -0.5f : 0.0f) << k;
  }
}

TEST_F(SimpleDelayTest, ResetClearsTheMemoryPositionAndCounterButKeepsTheTickDuration) {
  SyModuleDlySimple* m = simple();
  m->setTickDuration(0.25f);
  set(m, "speed", 0.75f);
  set(m, "feedback", 0.5f);
  run(m, 3000);
  m->reset();
  EXPECT_EQ(m->kernel.position, 0.0f);
  EXPECT_EQ(m->kernel.dampCounter, 0);
  EXPECT_EQ(m->kernel.tickDuration, 0.25f);
  for (uint32_t k = 0; k < 2 * DlySimpleKernel::kBlockSize; ++k) ASSERT_EQ(m->kernel.memory[k], 0.0f) << k;
}

// The script method of the module base reaches the delay's own operation.
TEST_F(SimpleDelayTest, SetTickDurationIsTheVirtualOperation) {
  SyModuleDlySimple* m = simple();
  static_cast<SyModule*>(m)->setTickDuration(0.5f);
  EXPECT_EQ(m->kernel.tickDuration, 0.5f);
}

// Settings of make_delay_reference.py: L = 8, speed 0.75, timeshift 0.3, dampen 0.3 (one pass
// at step 2047); synced L = 6 at two periods a step, speed -1.5, dampen 1.
TEST_F(SimpleDelayTest, TwoSettingsMatchTheReferenceToTheBit) {
  struct Setting { int32_t steps; float tick, level, offset, amount, millisec, feedback, timeshift,
                   sync, dampen, speed; const float* head; const float* tail; int tailStart, n; };
  const Setting settings[] = {
      {1, 1.0f, 0.9f, 0.01f, 0.7f, 1.0f, 0.45f, 0.3f, 0.0f, 0.3f, 0.75f, kSimple1Head, kSimple1Tail,
       2030, 2070},
      {2, 0.5f, 1.25f, -0.02f, 0.6f, 3.0f, 0.7f, 0.5f, 1.0f, 1.0f, -1.5f, kSimple2Head, kSimple2Tail,
       1010, 1050},
  };
  for (const Setting& s : settings) {
    SyModuleDlySimple* m = simple();
    m->setTickDuration(s.tick);
    m->outputs[0]->level = s.level;
    m->outputs[0]->offset = s.offset;
    set(m, "amount", s.amount);
    set(m, "millisec", s.millisec);
    set(m, "feedback", s.feedback);
    set(m, "timeshift", s.timeshift);
    set(m, "sync", s.sync);
    set(m, "dampen", s.dampen);
    set(m, "speed", s.speed);
    drive(m, "smp", std::vector<float>(std::begin(kSignal), std::end(kSignal)));
    const std::vector<float> out = runSteps(m, s.n, s.steps);
    for (int k = 0; k < 40; ++k) {
      EXPECT_EQ(out[k], s.head[k]) << "steps " << s.steps << ", step " << k;
      EXPECT_EQ(out[s.tailStart + k], s.tail[k]) << "steps " << s.steps << ", step " << s.tailStart + k;
    }
  }
}

}  // namespace
