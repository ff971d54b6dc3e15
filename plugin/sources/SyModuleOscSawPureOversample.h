// The rising sawtooth averaged over 16 sub-steps per sample, which softens its falling edge.
#pragma once

#include "sources/OscSawPureOversampleKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscSawPureOversample
    : public plexa::ScriptClass<SyModuleOscSawPureOversample, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscSawPureOversample>);

  // Follows the order of kPhaseOscInputs, which init checks while compiling; a new port has to be
  // added to both in the same place.
  enum : uint32_t { kVolume, kPitch, kPhase, kSync };
  // Taken from the kernel, which does the averaging, so that the two counts agree.
  static constexpr int kSubSteps = OscSawPureOversampleKernel::kSubSteps;

  SyModuleOscSawPureOversample() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  OscSawPureOversampleKernel kernel;
};
