// A four-way mixer: out = master x (level1 x in1 + level2 x in2 + level3 x in3 + level4 x in4),
// summed in double and rounded once. Levels and the master are limited to -kMaxLevel ...
// kMaxLevel; a NaN level counts as 0 (that input is left out).
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"

class Mix4Kernel {
 public:
  static constexpr uint32_t kInputs = 4;
  static constexpr float kMaxLevel = 16.0f;

  void setLevel(uint32_t i, float x) {
    if (i < kInputs) level[i] = limit(x);
  }
  void setMaster(float x) { master = limit(x); }

  // One sample of one channel, before the output's level and offset.
  double process(const float (&in)[kInputs]) const {
    double sum = 0.0;
    for (uint32_t i = 0; i < kInputs; ++i) sum += double(level[i]) * double(in[i]);
    return sum * double(master);
  }
  // numFrames frames of one channel: in[i][f * stride[i]] in, out[f * outStride] out, scaled for
  // the output.
  void process(const float* const (&in)[kInputs], const uint32_t (&stride)[kInputs], float* out,
               uint32_t outStride, uint32_t numFrames, OutputScale scale) const {
    for (uint32_t f = 0; f < numFrames; ++f) {
      const float x[kInputs] = {in[0][size_t(f) * stride[0]], in[1][size_t(f) * stride[1]],
                                in[2][size_t(f) * stride[2]], in[3][size_t(f) * stride[3]]};
      out[size_t(f) * outStride] = scale(process(x));
    }
  }

  float level[kInputs] = {1.0f, 1.0f, 1.0f, 1.0f};
  float master = 1.0f;

 private:
  static float limit(float x) { return x == x ? kroClamp(x, -kMaxLevel, kMaxLevel) : 0.0f; }
};
