// A smoothed random sample-and-hold: it glides along a smoothstep curve from one random value to
// the next, both the targets and the glide durations drawn from the shared random source between
// script-set limits. A slow random modulation source.
#pragma once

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

  // --- current glide -----------------------------------------------------------------------------
  float t = 1.0f;     // position in the glide, 0 ... 1
  float dt = 1.0f;    // increase of t per step
  float prev = 0.0f;  // value at the start of the glide
  float next = 0.0f;  // value at its end

 private:
  void startGlide(uint32_t steps);
};
