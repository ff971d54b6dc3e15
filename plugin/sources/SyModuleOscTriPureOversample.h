// The triangle averaged over 16 sub-steps per sample, which rounds off its corners.
#pragma once

#include "sources/OscTriPureOversampleKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscTriPureOversample
    : public plexa::ScriptClass<SyModuleOscTriPureOversample, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscTriPureOversample>);

  // These values index the inputs array; init compares them with kPhaseOscInputs at compile time,
  // so the order here is not free.
  enum : uint32_t { kVolume, kPitch, kPhase, kSync };
  // The kernel sets the count; this name only republishes it.
  static constexpr int kSubSteps = OscTriPureOversampleKernel::kSubSteps;

  SyModuleOscTriPureOversample() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  OscTriPureOversampleKernel kernel;
};
