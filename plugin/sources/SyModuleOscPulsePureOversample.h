// The pulse wave averaged over 16 sub-steps per sample: an edge that falls inside a sample
// period gives the fraction of the sub-steps on either side instead of a full jump.
#pragma once

#include "sources/OscPulsePureOversampleKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscPulsePureOversample
    : public plexa::ScriptClass<SyModuleOscPulsePureOversample, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscPulsePureOversample>);

  enum : uint32_t { kVolume, kPitch, kPhase, kPulseWidth, kSync };
  static constexpr int kSubSteps = OscPulsePureOversampleKernel::kSubSteps;

  SyModuleOscPulsePureOversample() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  OscPulsePureOversampleKernel kernel;
};
