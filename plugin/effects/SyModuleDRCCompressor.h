// A side-chain compressor. It measures `smpctl` as a window-weighted RMS over its last 32 samples;
// when that rises above the threshold it fades to a gain factor fixed at that moment from the
// overshoot and the ratio, holds it while the level stays above, then fades back to unity.
// Besides the processed signal it outputs the measured level and the gain in force.
#pragma once

#include <cstdint>

#include "effects/DRCCompressorKernel.h"
#include "graph/SyModule.h"

class SyModuleDRCCompressor : public plexa::ScriptClass<SyModuleDRCCompressor, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleDRCCompressor>);

  enum : uint32_t { kSmp, kSmpCtl, kThreshold, kRatio, kAttackSpd, kReleaseSpd, kAmount };
  enum : uint32_t { kOutSmp, kOutEnv, kOutGain };

  SyModuleDRCCompressor() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;
  void doCalcBlock(uint32_t numFrames) override;

  DRCCompressorKernel kernel;
};
