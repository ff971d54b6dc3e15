// The triangle averaged over 16 sub-steps per sample, which rounds off its corners.
#pragma once

#include "sources/SyModuleOsc.h"

class SyModuleOscTriPureOversample
    : public plexa::ScriptClass<SyModuleOscTriPureOversample, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscTriPureOversample>);

  enum : uint32_t { kVolume, kPitch, kPhase, kSync };
  static constexpr int kSubSteps = 16;

  SyModuleOscTriPureOversample() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  double phase = 0.0;  // cycles, [0, 1) after each step
};
