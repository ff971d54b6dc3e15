// White noise from a multiplicative congruential generator (seed x 16807, no additive term), one
// independent generator per output channel, seeded from the shared random source at init.
#pragma once

#include "sources/OscNoise1Kernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscNoise1 : public plexa::ScriptClass<SyModuleOscNoise1, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscNoise1>);

  SyModuleOscNoise1() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  // The two generators, seeded at init.
  OscNoise1Kernel kernel;
};
