// The smoothstep polynomial 3d^2 - 2d^3, spread onto [-1, 1]: the driven signal, limited to
// [-1, 1], eases into both edges with zero slope there.
#pragma once

#include <cstdint>

#include "filters/WSSmoothStepKernel.h"
#include "graph/SyModule.h"

class SyModuleWSSmoothStep : public plexa::ScriptClass<SyModuleWSSmoothStep, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSSmoothStep>);

  enum : uint32_t { kSmp, kDrive };

  SyModuleWSSmoothStep() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSSmoothStepKernel kernel;
};
