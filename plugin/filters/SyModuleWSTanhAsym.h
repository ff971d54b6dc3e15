// A lopsided tanh-like curve of the sine of the driven signal: its negative exponent in the
// numerator is -5u against -4u below, so the negative half swings far wider than the positive one
// (u = 1 gives about 0.9995, u = -1 about -2.717). Its drive is read frame by frame.
#pragma once

#include <cstdint>

#include "filters/WSTanhAsymKernel.h"
#include "graph/SyModule.h"

class SyModuleWSTanhAsym : public plexa::ScriptClass<SyModuleWSTanhAsym, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleWSTanhAsym>);

  enum : uint32_t { kSmp, kDrive };

  SyModuleWSTanhAsym() = default;

  void init() override;
  // reset is the module base's: a shaper keeps nothing from one sample to the next.
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  WSTanhAsymKernel kernel;
};
