// A voltage-controlled amplifier: out = smp x gain x a(cv).
//
// Linear response (the default): a(cv) = cv limited to 0 ... 1. Exponential response: cv, limited
// to 0 ... 1 as well, moves the gain evenly in decibels from -60 dB at 0 to 0 dB at 1,
// a(cv) = 10^(3 (cv - 1)), except that cv 0 closes the amplifier entirely (a = 0): a VCA at rest
// is silent, not 60 dB down. A NaN cv counts as 0, a NaN gain as 0; the gain is limited to
// -kMaxGain ... kMaxGain.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp/ExactMath.h"
#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"

class VCAKernel {
 public:
  static constexpr float kMaxGain = 16.0f;

  void setLinear(bool on) { linear = on; }
  void setGain(float g) { gain = g == g ? kroClamp(g, -kMaxGain, kMaxGain) : 0.0f; }

  // The amplitude for a control value, in double.
  double amplitude(float cv) const {
    const double c = cv > 0.0f ? (cv < 1.0f ? double(cv) : 1.0) : 0.0;
    if (linear) return c;
    return c > 0.0 ? ExactMath::pow(10.0, 3.0 * (c - 1.0)) : 0.0;
  }
  // One sample, before the output's level and offset.
  double process(float smp, float cv) const { return double(smp) * double(gain) * amplitude(cv); }
  // numFrames frames of one channel: smp[f * smpStride] and cv[f * cvStride] in, out[f * outStride]
  // out, scaled for the output.
  void process(const float* smp, uint32_t smpStride, const float* cv, uint32_t cvStride, float* out,
               uint32_t outStride, uint32_t numFrames, OutputScale scale) const {
    for (uint32_t f = 0; f < numFrames; ++f)
      out[size_t(f) * outStride] = scale(process(smp[size_t(f) * smpStride], cv[size_t(f) * cvStride]));
  }

  bool linear = true;
  float gain = 1.0f;
};
