// An equal-power panner: pan p in -1 (left) ... 1 (right) gives the gains
//
//     left = sin((1 - p) pi / 4),   right = sin((1 + p) pi / 4),
//
// which is the cos/sin law (left = cos theta, right = sin theta, theta = (p + 1) pi / 4) written so
// that both ends are exact: 1 and 0 at p = -1, sqrt(1/2) each (-3.01 dB) at the centre, 0 and 1 at
// p = 1; left^2 + right^2 = 1 throughout. A stereo signal keeps its sides: its left channel takes
// the left gain, its right channel the right one. p is limited to -1 ... 1; a NaN is the centre.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/ExactMath.h"
#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"

class PanKernel {
 public:
  static constexpr double kQuarterPi = 0.7853981633974483;

  // The gain of a channel (0 left, 1 right) at pan p.
  static double gain(float p, uint32_t channel) {
    const double x = p == p ? double(kroClamp(p, -1.0f, 1.0f)) : 0.0;
    return ExactMath::sin((channel == 0 ? 1.0 - x : 1.0 + x) * kQuarterPi);
  }
  // One sample of a channel, before the output's level and offset.
  static double process(float smp, float pan, uint32_t channel) { return double(smp) * gain(pan, channel); }
  // numFrames frames of one channel: smp[f * smpStride] and pan[f * panStride] in,
  // out[f * outStride] out, scaled for the output.
  static void process(const float* smp, uint32_t smpStride, const float* pan, uint32_t panStride,
                      uint32_t channel, float* out, uint32_t outStride, uint32_t numFrames, OutputScale scale) {
    for (uint32_t f = 0; f < numFrames; ++f)
      out[size_t(f) * outStride] = scale(process(smp[size_t(f) * smpStride], pan[size_t(f) * panStride], channel));
  }
};
