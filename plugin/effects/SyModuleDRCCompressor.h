// A side-chain compressor. It measures `smpctl` as a window-weighted RMS over its last 32 samples;
// when that rises above the threshold it fades to a gain factor fixed at that moment from the
// overshoot and the ratio, holds it while the level stays above, then fades back to unity.
// Besides the processed signal it outputs the measured level and the gain in force.
#pragma once

#include "graph/SyModule.h"

class SyModuleDRCCompressor : public plexa::ScriptClass<SyModuleDRCCompressor, SyModule> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleDRCCompressor>);

  static constexpr int kHistorySize = 32;
  enum : uint32_t { kSmp, kSmpCtl, kThreshold, kRatio, kAttackSpd, kReleaseSpd, kAmount };
  enum : uint32_t { kOutSmp, kOutEnv, kOutGain };
  enum : int32_t { kIdle = 0, kAttack = 1, kRelease = 2 };

  SyModuleDRCCompressor() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // The RMS weighting shared by every instance: a half sine over 32 taps, scaled to sum to 32.
  // Rebuilt at run time by every init, with the same library sine as everything else.
  static float rmsWindow[kHistorySize];
  static void buildRmsWindow();

  // Takes x into the history and answers the windowed RMS of the last 32 values.
  float rmsStep(float x);

  // --- side-chain history ------------------------------------------------------------------------
  float history[kHistorySize] = {};
  int32_t historyIndex = 0;  // cell the next value goes into

  // --- envelope ----------------------------------------------------------------------------------
  int32_t state = kIdle;
  float progress = 0.0f;  // 0 -> 1 through the current attack or release
  float damp = 0.0f;      // gain at full compression, fixed when an attack starts
};
