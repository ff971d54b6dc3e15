// Wave folding: the driven signal is reflected at the edges -1 and 1 until it lies between them,
// keeping the damping's fraction of its overshoot at each bounce (1: lossless, 0: onto the edge).
#pragma once

#include <cstdint>

#include "filters/WSHardBounceKernel.h"
#include "graph/SyModule.h"

class SyModuleWSHardBounce : public plexa::ScriptClass<SyModuleWSHardBounce, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSHardBounce>);

  enum : uint32_t { kSmp, kDrive, kDamping };

  SyModuleWSHardBounce() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSHardBounceKernel kernel;
};
