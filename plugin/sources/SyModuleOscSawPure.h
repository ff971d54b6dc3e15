// A rising sawtooth read from a phase in cycles: -1 at the cycle start rising to +1.
#pragma once

#include "sources/OscSawPureKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscSawPure : public plexa::ScriptClass<SyModuleOscSawPure, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscSawPure>);

  enum : uint32_t { kVolume, kPitch, kPhase, kSync };

  SyModuleOscSawPure() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  OscSawPureKernel kernel;
};
