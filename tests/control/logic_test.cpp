// The logic module against a table worked out by hand: every operation on one pattern of gates
// (a value exactly at the threshold keeps the gate), the comparator's hysteresis on a noisy
// signal, compare with its band around b, a NaN keeping the state; the kernel alone and the
// module per sample and in blocks.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "control/LogicKernel.h"
#include "control/SyModuleLogic.h"
#include "support/ModuleFixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct LogicCase {
  const char* name;
  float op, threshold, hyst;
  std::vector<float> a, b, expected;
};

// The gates of the first six rows: A 0 1 1 0 1 1 0 (0.5 keeps 1), B 0 0 1 1 1 1 0.
const std::vector<float> kA = {0, 1, 1, 0, 1, 0.5f, 0};
const std::vector<float> kB = {0, 0, 1, 1, 1, 1, 0};

const LogicCase kCases[] = {
    {"And", 0, 0.5f, 0, kA, kB, {0, 0, 1, 0, 1, 1, 0}},
    {"Or", 1, 0.5f, 0, kA, kB, {0, 1, 1, 1, 1, 1, 0}},
    {"Xor", 2, 0.5f, 0, kA, kB, {0, 1, 0, 1, 0, 0, 0}},
    {"Not", 3, 0.5f, 0, kA, kB, {1, 0, 0, 1, 0, 0, 1}},
    // a - b: 0 1 0 -1 0 -0.5 0; 0 is neither above nor below and keeps.
    {"Compare", 4, 0.5f, 0, kA, kB, {0, 1, 1, 0, 0, 0, 0}},
    {"Trigger", 5, 0.5f, 0, kA, kB, {0, 1, 0, 0, 1, 0, 0}},
    // High above 0.6, low below 0.4 (0.6 itself avoided: 0.6f is a little above 0.5f + 0.2f / 2).
    {"HysteresisOnANoisySignal", 1, 0.5f, 0.2f,
     {0.55f, 0.61f, 0.58f, 0.45f, 0.41f, 0.39f, 0.45f, 0.59f, 0.65f, 0.3f}, std::vector<float>(10, 0.0f),
     {0, 1, 1, 1, 1, 0, 0, 0, 1, 0}},
    {"TriggerWithHysteresis", 5, 0.5f, 0.2f,
     {0.55f, 0.61f, 0.58f, 0.45f, 0.41f, 0.39f, 0.45f, 0.59f, 0.65f, 0.3f}, std::vector<float>(10, 0.0f),
     {0, 1, 0, 0, 0, 0, 0, 0, 1, 0}},
    // a - 0.5: 0 0.05 0.2 0.15 0 -0.05 -0.15 -0.2 0.05 0.12 against the band -0.1 .. 0.1.
    {"CompareWithABand", 4, 0.5f, 0.2f,
     {0.5f, 0.55f, 0.7f, 0.65f, 0.5f, 0.45f, 0.35f, 0.3f, 0.55f, 0.62f}, std::vector<float>(10, 0.5f),
     {0, 0, 1, 1, 1, 1, 0, 0, 0, 1}},
    {"NaNKeepsTheGate", 1, 0.5f, 0, {1, kNaN, 0, kNaN}, {0, 0, 0, 0}, {1, 1, 0, 0}},
    {"OtherThreshold", 0, -0.25f, 0, {-0.5f, -0.2f, 0.0f, -0.3f}, {1, 1, -1, 1}, {0, 1, 0, 0}},
};

TEST(LogicKernel, FollowsTheTable) {
  for (const LogicCase& c : kCases) {
    LogicKernel k;
    k.setOp(c.op);
    k.setThreshold(c.threshold);
    k.setHysteresis(c.hyst);
    for (size_t f = 0; f < c.a.size(); ++f) EXPECT_EQ(k.process(c.a[f], c.b[f]), c.expected[f]) << c.name << " frame " << f;
  }
}

TEST(LogicKernel, SettersKeepTheirRanges) {
  LogicKernel k;
  k.setOp(kNaN);
  EXPECT_EQ(k.op, LogicKernel::kAnd);
  k.setOp(4.4f);
  EXPECT_EQ(k.op, LogicKernel::kCompare);
  k.setOp(1e30f);
  EXPECT_EQ(k.op, LogicKernel::kTrigger);
  k.setThreshold(std::numeric_limits<float>::infinity());
  EXPECT_EQ(k.threshold, 0.5f);
  k.setHysteresis(-1.0f);
  EXPECT_EQ(k.hysteresis, 0.0f);
}

class LogicModule : public ModuleFixture {};

TEST_F(LogicModule, PerSampleAndInBlocksFollowTheTable) {
  for (const LogicCase& c : kCases) {
    for (int block : {0, 1, 3, 256}) {
      SCOPED_TRACE(std::string(c.name) + (block == 0 ? " per sample" : " in blocks of " + std::to_string(block)));
      auto* m = make<SyModuleLogic>();
      input(m, "op")->setResetValue(c.op);
      input(m, "threshold")->setResetValue(c.threshold);
      input(m, "hyst")->setResetValue(c.hyst);
      drive(m, "a", c.a);
      drive(m, "b", c.b);
      const int n = int(c.a.size());
      EXPECT_EQ(block == 0 ? renderSamples(m, n) : renderBlocks(m, n, block), c.expected);
    }
  }
}

TEST_F(LogicModule, RecordIsItsVersion) {
  expectRecordIsItsVersion(make<SyModuleLogic>());
}

}  // namespace
