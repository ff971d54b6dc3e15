// A triangle read from a phase in cycles: -1 at the cycle start, +1 at mid-cycle, falling back
// towards -1. The phase is kept in 64 bits; the waveform is computed from its 32-bit rounding.
#pragma once

#include "sources/OscTriPureKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscTriPure : public plexa::ScriptClass<SyModuleOscTriPure, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscTriPure>);

  enum : uint32_t { kVolume, kPitch, kPhase, kSync };

  SyModuleOscTriPure() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  OscTriPureKernel kernel;
};
