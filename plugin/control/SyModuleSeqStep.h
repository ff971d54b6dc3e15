// A step sequencer for a patch: up to 32 steps set by the script (setNumSteps, setStep, setGate),
// moved on by the `clock` input's rising edges or by its own rate, sent back to step 0 by the
// `reset` input; its outputs are the step's value (a pitch in Hz, a note number, any control),
// a gate of `gatelen` of the step and the step's index. The arithmetic is SeqStepKernel's; the
// steps are in the stream record.
#pragma once

#include <cstdint>

#include "control/SeqStepKernel.h"
#include "graph/SyModule.h"

class SyModuleSeqStep : public plexa::ScriptClass<SyModuleSeqStep, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleSeqStep>);

  static constexpr uint16_t kStreamVersion = 1;
  enum : uint32_t { kClock, kRate, kReset, kGateLen };
  enum : uint32_t { kOutSmp, kOutGate, kOutStep };

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  // The record: version 1, the number of steps (8 bits), then all 32 steps in order, each its
  // value (the float's bits, low 16 then high 16) and its gate switch (8 bits).
  int32_t saveStream(KRO_Object* stream) override;
  int32_t readStream(KRO_Object* stream) override;

  // --- script methods ----------------------------------------------------------------------------
  void setNumSteps(int32_t n) { kernel.setNumSteps(n); }
  int32_t getNumSteps() { return kernel.numSteps; }
  void setStep(int32_t i, float value) { kernel.setStep(i, value); }
  float getStep(int32_t i) { return kernel.step(i); }
  void setGate(int32_t i, int32_t on) { kernel.setGate(i, on != 0); }
  int32_t getGate(int32_t i) { return kernel.gate(i) ? 1 : 0; }

  SeqStepKernel kernel;

 private:
  void write(const SeqStepKernel::Frame& y);
};
