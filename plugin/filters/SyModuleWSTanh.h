// Soft saturation: the driven signal through tanh. Results too small to matter are flushed to
// exact zeros, so that no denormal value leaves the module.
#pragma once

#include <cstdint>

#include "filters/WSTanhKernel.h"
#include "graph/SyModule.h"

class SyModuleWSTanh : public plexa::ScriptClass<SyModuleWSTanh, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSTanh>);

  enum : uint32_t { kSmp, kDrive };

  SyModuleWSTanh() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSTanhKernel kernel;
};
