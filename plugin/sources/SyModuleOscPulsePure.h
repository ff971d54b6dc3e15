// A pulse wave with variable width: high from the cycle start for the width's fraction of the
// cycle, low for the rest. The phase is a 32-bit float in cycles, rounded at every step.
#pragma once

#include "sources/OscPulsePureKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscPulsePure : public plexa::ScriptClass<SyModuleOscPulsePure, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscPulsePure>);

  enum : uint32_t { kVolume, kPitch, kPhase, kPulseWidth, kSync };

  SyModuleOscPulsePure() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  OscPulsePureKernel kernel;
};
