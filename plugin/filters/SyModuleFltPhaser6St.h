// A six-stage phaser: the signal plus some of the chain's last output runs through six identical
// first-order all-pass stages, whose shared coefficient a sine LFO sweeps between two corner
// frequencies, and the chain's output is mixed back onto the dry signal.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

class SyModuleFltPhaser6St : public plexa::ScriptClass<SyModuleFltPhaser6St, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleFltPhaser6St>);

  enum : uint32_t { kSmp, kFreqLo, kFreqHi, kFeedback, kRate, kDepth };
  enum : uint32_t { kOutSmp };
  static constexpr uint32_t kNumStages = 6;
  // 2 pi as a 32-bit float: the period the LFO phase is kept within.
  static constexpr double kTwoPiF = 6.2831854820251465;

  // One first-order all-pass section. Every stage holds the same coefficient, rewritten each step.
  struct Stage {
    float coefficient = 0.0f;
    float state = 0.0f;
  };
  // The history of one channel: the chain's last output, fed back, and the six stages, which
  // the signal runs through from the last in memory to the first.
  struct Channel {
    float feedbackState = 0.0f;
    Stage stages[kNumStages];
  };

  SyModuleFltPhaser6St() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // --- state -------------------------------------------------------------------------------------
  Channel channels[2];   // per channel of `smp`
  float lfoPhase = 0.0f;  // radians, shared by both channels
};
