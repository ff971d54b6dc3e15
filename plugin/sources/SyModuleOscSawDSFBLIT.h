// A sawtooth without aliasing: at every sample a band-limited impulse train is evaluated in closed
// form with the discrete summation formula (cosine harmonics of the fundamental, rolling off
// geometrically, up to the last one below half the mix rate), its mean removed, and a leaky
// one-pole integrator turns the train into a ramp.
#pragma once

#include "sources/OscSawDSFBLITKernel.h"
#include "sources/SyModuleOsc.h"

class SyModuleOscSawDSFBLIT : public plexa::ScriptClass<SyModuleOscSawDSFBLIT, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscSawDSFBLIT>);

  enum : uint32_t { kVolume, kPitch, kPhase, kSync };

  SyModuleOscSawDSFBLIT() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  // Phase, DSF terms and integrator.
  OscSawDSFBLITKernel kernel;
};
