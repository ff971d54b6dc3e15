#include "effects/DRCCompressorKernel.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "dsp/ExactMath.h"

namespace {

// pi / 32 as a 32-bit float: the window's angle step.
constexpr float kWindowStep = 0.098174773156642913818359375f;

}  // namespace

float DRCCompressorKernel::rmsWindow[kHistorySize];

void DRCCompressorKernel::buildRmsWindow() {
  float angle = 0.0f;
  float sum = 0.0f;
  for (float& w : rmsWindow) {
    w = float(ExactMath::sin(double(angle)));
    sum = float(double(sum) + double(w));
    angle = float(double(angle) + double(kWindowStep));
  }
  const float scale = float(32.0 / double(sum));
  for (float& w : rmsWindow) w = float(double(w) * double(scale));
}

void DRCCompressorKernel::clear() {
  for (float& h : history) h = 0.0f;
  historyIndex = 0;
  state = kIdle;
}

void DRCCompressorKernel::reset() {
  state = kIdle;
  progress = 0.0f;
}

float DRCCompressorKernel::rmsStep(float x) {
  history[historyIndex] = x;
  if (++historyIndex >= kHistorySize) historyIndex -= kHistorySize;

  // Newest first; the window's zero first tap means the newest value does not count yet. The sum
  // runs in 32-bit float, each product and partial sum rounded.
  float s = 0.0f;
  int32_t cell = historyIndex;
  for (int k = 0; k < kHistorySize; ++k) {
    cell = cell == 0 ? kHistorySize - 1 : cell - 1;
    const float v = history[cell];
    const float vv = float(double(v) * double(v));
    s = float(double(s) + double(float(double(vv) * double(rmsWindow[k]))));
  }
  return float(std::sqrt(double(s) * 0.03125));
}

void DRCCompressorKernel::processBlock(const float* smp, uint32_t smpChannels, const float* ctl,
                                  uint32_t ctlChannels, float* out, float* env, float* gain,
                                  uint32_t numFrames, OutputScale outScale,
                                  OutputScale envScale, OutputScale gainScale) {
  const float attackStep = float(1000.0 / (double(mixRate) * attack));
  const float releaseStep = float(1000.0 / (double(mixRate) * release));
  // Side chain: the channels' mean. No channels gives 0 x (1 / 0), a NaN that never exceeds the
  // threshold.
  const double perChannel = ctlChannels > 0 ? 1.0 / double(ctlChannels)
                                            : std::numeric_limits<double>::infinity();

  for (uint32_t f = 0; f < numFrames; ++f) {
    float sum = 0.0f;
    for (uint32_t ch = 0; ch < ctlChannels; ++ch) sum = float(double(sum) + double(ctl[ch]));
    ctl += ctlChannels;
    const float rms = rmsStep(float(double(sum) * perChannel));

    const bool above = threshold < double(rms);
    if (above && state == kIdle) {
      state = kAttack;
      progress = 0.0f;
      damp = float(1.0 / ((double(rms) / threshold) * ratio));
      std::printf("xxx comp rmsSmp=%f ratio=%f damp=%f\n", double(rms), ratio, double(damp));
    }

    // A run counts as over once its progress is past 1 or no number at all (a NaN speed or mix
    // rate), so that no state is held for ever.
    const double p = progress;
    double g = 1.0;
    if (state == kAttack) {
      g = p * double(damp) + (1.0 - p);
      progress = float(p + double(attackStep));
      if (!(progress <= 1.0f)) {
        if (above) {
          progress = 1.0f;  // hold at full compression
        } else {
          state = kRelease;
          progress = 0.0f;
        }
      }
    } else if (state == kRelease) {
      g = p + double(damp) * (1.0 - p);
      progress = float(p + double(releaseStep));
      if (!(progress <= 1.0f)) {
        state = kIdle;
        progress = 0.0f;
      }
    }

    for (uint32_t i = 0; i < smpChannels; ++i) {
      const double v = smp[i];
      const float y = float(amount * double(float(g * v)) + (1.0 - amount) * v);
      out[i] = outScale(y);
    }
    smp += smpChannels;
    out += smpChannels;
    env[f] = envScale(rms);
    gain[f] = gainScale(g);
  }
}
