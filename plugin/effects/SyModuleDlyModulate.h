// A chorus/flanger delay: a ring of 48000 cells per channel written one cell a step, read by a
// fixed tap L cells behind and by a second tap whose distance a sine LFO sweeps around L, read
// with linear interpolation. Both taps mix into the output, and the feedback blends the fixed-tap
// mix with the output.
#pragma once

#include <cstdint>

#include "effects/DlyModulateKernel.h"
#include "graph/SyModule.h"

class SyModuleDlyModulate : public plexa::ScriptClass<SyModuleDlyModulate, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleDlyModulate>);

  enum : uint32_t {
    kSmp, kAmount, kMillisec, kFeedback, kDepth, kSpeed, kModAmount, kDlyAmount, kModFbkAmount
  };

  SyModuleDlyModulate() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  DlyModulateKernel kernel;
};
