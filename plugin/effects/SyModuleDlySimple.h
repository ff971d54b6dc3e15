// An echo: a ring of up to 48000 cells per channel, written at a position that moves 1/speed
// cells a step and read one cell ahead of it (less a time shift), with wet/dry mix, feedback of
// the mixed output, tempo sync through the tick duration, a freeze that loops the memory, and a
// periodic two-tap smoothing of the whole ring ("dampen").
#pragma once

#include <cstdint>

#include "effects/DlySimpleKernel.h"
#include "graph/SyModule.h"

class SyModuleDlySimple : public plexa::ScriptClass<SyModuleDlySimple, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleDlySimple>);

  enum : uint32_t {
    kSmp, kAmount, kMillisec, kFeedback, kTimeshift, kSync, kDampen, kFreeze, kSpeed
  };

  SyModuleDlySimple() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;
  void setTickDuration(float duration) override { kernel.setTickDuration(duration); }

  DlySimpleKernel kernel;
};
