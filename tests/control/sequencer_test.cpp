// The step sequencer: its internal clock at exact frames against exact rational arithmetic
// (ControlReference.inc, from make_reference.py), clock edges, reset, gate lengths and the wrap
// worked out by hand, per sample and in blocks; its record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/SeqStepKernel.h"
#include "control/SyModuleSeqStep.h"
#include "support/ByteStream.h"
#include "support/ModuleFixture.h"

namespace {

#include "ControlReference.inc"

struct Edges {
  std::vector<SeqEdge> steps, gates;
};

// The frames where the step index and the gate change, from per-frame index and gate values.
Edges edgesOf(const std::vector<float>& index, const std::vector<float>& gate) {
  Edges e;
  for (size_t f = 0; f < index.size(); ++f) {
    if (f == 0 || index[f] != index[f - 1]) e.steps.push_back({int(f), int(index[f])});
    if (f == 0 || gate[f] != gate[f - 1]) e.gates.push_back({int(f), int(gate[f])});
  }
  return e;
}

void expectEdges(const SeqCase& c, const Edges& e) {
  SCOPED_TRACE(c.name);
  for (size_t k = 0; k < 11; ++k) {
    const SeqEdge& want = c.steps[k];
    if (want.frame < 0) {
      EXPECT_EQ(e.steps.size(), k) << "more steps than expected";
      break;
    }
    ASSERT_LT(k, e.steps.size());
    EXPECT_EQ(e.steps[k].frame, want.frame) << "step change " << k;
    EXPECT_EQ(e.steps[k].value, want.value) << "step change " << k;
  }
  for (size_t k = 0; k < 11; ++k) {
    const SeqEdge& want = c.gates[k];
    if (want.frame < 0) {
      EXPECT_EQ(e.gates.size(), k) << "more gate changes than expected";
      break;
    }
    ASSERT_LT(k, e.gates.size());
    EXPECT_EQ(e.gates[k].frame, want.frame) << "gate change " << k;
    EXPECT_EQ(e.gates[k].value, want.value) << "gate change " << k;
  }
}

TEST(SeqStepKernel, InternalClockStartsStepsAtExactFrames) {
  for (const SeqCase& c : kSeqCases) {
    SeqStepKernel k;
    k.init(c.rate);
    k.setStepRate(c.stepsPerSecond);
    k.setGateLength(c.gatelen);
    k.setNumSteps(c.numSteps);
    std::vector<float> index, gate;
    for (int f = 0; f < c.frames; ++f) {
      const SeqStepKernel::Frame y = k.process(0.0f, 0.0f, 1);
      index.push_back(y.index);
      gate.push_back(y.gate);
    }
    expectEdges(c, edgesOf(index, gate));
  }
}

TEST(SeqStepKernel, SettersKeepStepsInRange) {
  SeqStepKernel k;
  EXPECT_EQ(k.numSteps, 8);
  k.setNumSteps(0);
  EXPECT_EQ(k.numSteps, 1);
  k.setNumSteps(99);
  EXPECT_EQ(k.numSteps, SeqStepKernel::kMaxSteps);
  k.setStep(3, std::nanf(""));
  EXPECT_EQ(k.step(3), 0.0f);
  k.setStep(3, 2.5f);
  k.setStep(-1, 7.0f);
  k.setStep(32, 7.0f);
  EXPECT_EQ(k.step(3), 2.5f);
  EXPECT_EQ(k.step(32), 0.0f);
  EXPECT_FALSE(k.gate(-1));
  k.setStepRate(1e30f);
  EXPECT_EQ(k.stepRate, k.rate);  // one step a frame at most
  k.setStepRate(std::nanf(""));
  EXPECT_EQ(k.stepRate, 0.0f);
}

class SeqStepModule : public ModuleFixture {
 protected:
  // Four steps 110, 220, 330, 440 with step 2's gate off; one-frame clock pulses every 20 frames
  // from frame 10 and a one-frame reset pulse at frame 75; gate length one half.
  SyModuleSeqStep* clocked() {
    auto* m = make<SyModuleSeqStep>();
    m->setNumSteps(4);
    for (int i = 0; i < 4; ++i) m->setStep(i, 110.0f * float(i + 1));
    m->setGate(2, 0);
    std::vector<float> clock(180, 0.0f), reset(180, 0.0f);
    for (int f = 10; f < 180; f += 20) clock[f] = 1.0f;
    reset[75] = 1.0f;
    drive(m, "clock", clock);
    drive(m, "reset", reset);
    return m;
  }
};

TEST_F(SeqStepModule, ClockEdgesResetGateLengthsAndWrap) {
  // By hand: waiting at step 0 (gate low) until the first edge at 10; steps 1, 2, 3 at 30, 50,
  // 70; the reset at 75 waits at step 0 again, which the edge at 90 starts; then 1, 2, 3 at 110,
  // 130, 150 and back to 0 at 170. The first step's gate lasts until the next edge (no interval
  // yet); from then on half of the 20 frames between edges, but none for step 2.
  std::vector<float> value(180), gate(180), index(180);
  for (int f = 0; f < 180; ++f) {
    int step = 0;
    bool on = false;
    const int edge = f < 10 ? -1 : 10 + (f - 10) / 20 * 20;
    if (edge >= 10) {
      const int n = (edge - 10) / 20;  // the edge's number from 0
      if (f >= 75 && edge < 90) {
        step = 0;  // waiting after the reset
      } else {
        step = edge < 90 ? n % 4 : (n - 4) % 4;
        on = step != 2 && (edge == 10 || f - edge < 10);
      }
    }
    value[f] = 110.0f * float(step + 1);
    gate[f] = on ? 1.0f : 0.0f;
    index[f] = float(step);
  }
  for (const int block : {0, 1, 16, 75}) {
    SCOPED_TRACE(block);
    auto render = [&](uint32_t o) {
      SyModuleSeqStep* m = clocked();
      return block == 0 ? renderSamples(m, 180, o) : renderBlocks(m, 180, block, o);
    };
    EXPECT_EQ(render(0), value);
    EXPECT_EQ(render(1), gate);
    EXPECT_EQ(render(2), index);
  }
}

TEST_F(SeqStepModule, InternalClockPerSampleAndInBlocks) {
  const SeqCase& c = kSeqCases[1];
  for (const int block : {0, 1, 100, 4096}) {
    auto render = [&](uint32_t o) {
      auto* m = make<SyModuleSeqStep>(c.rate);
      m->setNumSteps(c.numSteps);
      input(m, "rate")->setResetValue(c.stepsPerSecond);
      input(m, "gatelen")->setResetValue(c.gatelen);
      return block == 0 ? renderSamples(m, c.frames, o) : renderBlocks(m, c.frames, block, o);
    };
    SCOPED_TRACE(block);
    expectEdges(c, edgesOf(render(2), render(1)));
  }
}

TEST_F(SeqStepModule, RecordKeepsTheSteps) {
  auto* m = make<SyModuleSeqStep>();
  m->setNumSteps(5);
  m->setStep(0, 55.0f);
  m->setStep(4, -1.5f);
  m->setStep(31, 1e20f);
  m->setGate(1, 0);
  m->setGate(31, 0);
  ByteStream s;
  EXPECT_EQ(m->saveStream(&s), 1);
  // Version, count, and 32 steps of four bytes of value and one of gate.
  ASSERT_EQ(s.bytes.size(), 2u + 1u + 32u * 5u);
  EXPECT_EQ(s.bytes[0], 1);
  EXPECT_EQ(s.bytes[1], 0);
  EXPECT_EQ(s.bytes[2], 5);
  // 55.0f is 0x425C0000: low half first, each half low byte first; then the gate.
  EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin() + 3, s.bytes.begin() + 8), (std::vector<uint8_t>{0x00, 0x00, 0x5C, 0x42, 1}));

  auto* copy = make<SyModuleSeqStep>();
  EXPECT_EQ(copy->readStream(&s), 1);
  EXPECT_EQ(copy->getNumSteps(), 5);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(copy->getStep(i), m->getStep(i)) << i;
    EXPECT_EQ(copy->getGate(i), m->getGate(i)) << i;
  }
  ByteStream older;
  older.bytes = {0, 0};
  EXPECT_EQ(copy->readStream(&older), 0);
  EXPECT_EQ(copy->getNumSteps(), 5);
}

}  // namespace
