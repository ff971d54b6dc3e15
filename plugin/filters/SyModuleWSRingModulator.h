// Ring modulation: the product of two signals, cross-faded by `amount` with the dry first one
// (0 passes `smp` through, 1 gives the pure product). Its block step runs straight on the
// interleaved buffers when both signals and the output have the same channels.
#pragma once

#include <cstdint>

#include "filters/WSRingModulatorKernel.h"
#include "graph/SyModule.h"

class SyModuleWSRingModulator : public plexa::ScriptClass<SyModuleWSRingModulator, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSRingModulator>);

  enum : uint32_t { kSmp, kSmp2, kAmount };

  SyModuleWSRingModulator() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSRingModulatorKernel kernel;
};
