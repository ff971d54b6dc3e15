// A side-chain compressor. It measures the side chain as a window-weighted RMS over its last 32
// samples; when that rises above the threshold it fades to a gain factor fixed at that moment
// from the overshoot and the ratio, holds it while the level stays above, then fades back to
// unity. Besides the processed signal it gives the measured level and the gain in force.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class DRCCompressorKernel {
 public:
  static constexpr int kHistorySize = 32;
  enum : int32_t { kIdle = 0, kAttack = 1, kRelease = 2 };

  // The RMS weighting shared by every instance: a half sine over 32 taps, scaled to sum to 32.
  // Rebuilt at run time by every init, with the same library sine as everything else.
  static float rmsWindow[kHistorySize];
  static void buildRmsWindow();

  void setRate(float rate) { mixRate = rate; }
  // The parameters, each limited to the compressor's own range, which can be narrower than an
  // input's declared one (the threshold stops at 0.01). A NaN passes.
  void setThreshold(float x) { threshold = limit(x, 0.01, 1.0); }
  void setRatio(float x) { ratio = limit(x, 1.0, 100.0); }
  // Attack and release speeds in milliseconds for a whole fade.
  void setAttack(float ms) { attack = limit(ms, 0.1, 500.0); }
  void setRelease(float ms) { release = limit(ms, 0.1, 500.0); }
  void setAmount(float x) { amount = limit(x, 0.0, 1.0); }
  // A silent side-chain history, no compression under way.
  void clear();
  // No compression under way; the history and the gain factor carry on.
  void reset();

  // Takes x into the history and answers the windowed RMS of the last 32 values.
  float rmsStep(float x);

  // numFrames frames: `smp` with smpChannels interleaved channels into out, the side chain `ctl`
  // with ctlChannels (their mean is measured), and per frame the measured level into env and the
  // gain in force into gain, each through its output's scale.
  void processBlock(const float* smp, uint32_t smpChannels, const float* ctl, uint32_t ctlChannels,
               float* out, float* env, float* gain, uint32_t numFrames, OutputScale outScale,
               OutputScale envScale, OutputScale gainScale);

  float mixRate = 8000.0f;
  double threshold = 0.5;
  double ratio = 4.0;
  double attack = 2.0;
  double release = 2.0;
  double amount = 1.0;

  // --- side-chain history ------------------------------------------------------------------------
  float history[kHistorySize] = {};
  int32_t historyIndex = 0;  // cell the next value goes into

  // --- envelope ----------------------------------------------------------------------------------
  int32_t state = kIdle;
  float progress = 0.0f;  // 0 -> 1 through the current attack or release
  float damp = 0.0f;      // gain at full compression, fixed when an attack starts

 private:
  static double limit(float x, double lo, double hi) {
    return x < lo ? lo : (x > hi ? hi : double(x));
  }
};
