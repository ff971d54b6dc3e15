// A smoothed random sample-and-hold: it glides along a smoothstep curve from one random value to
// the next, both the targets and the glide durations drawn from the shared random source between
// script-set limits. A slow random modulation source.
#pragma once

#include "sources/OscSHIKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscSHI : public plexa::ScriptClass<SyModuleOscSHI, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscSHI>);

  enum : uint32_t { kMinAmp, kMaxAmp, kMinSpd, kMaxSpd };
  enum : uint32_t { kOutSmp = 0 };

  SyModuleOscSHI() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  // The glide and the limits it was drawn from.
  OscSHIKernel kernel;

 private:
  // The limits and the mix rate from the inputs' current values.
  void loadControls();
};
