// The loop every waveshaper kernel shares. A shaper keeps nothing from one sample to the next:
// each sample of each channel is multiplied by the drive in double and goes through the class's
// curve on its own, and the curve's double result leaves through the output scale, rounded once.
//
// A kernel derives from ShaperKernel<Itself> and supplies the curve
//
//   double shape(double x) const;   // x: the sample times the drive
//
// and setters for whatever else the curve reads. The drive comes with the samples: one value a
// frame, `driveStride` cells apart (0 for one value for the whole block).
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"

// The limit to [-1, 1] most curves start with; a NaN passes unchanged.
inline double syClampUnit(double x) { return kroClamp(x, -1.0, 1.0); }

template <class Shape>
class ShaperKernel {
 public:
  // One sample driven by `drive`, before the output scale.
  double process(float x, float drive) const {
    return static_cast<const Shape&>(*this).shape(double(x) * double(drive));
  }

  // numFrames frames of `channels` interleaved channels from in to out.
  void processBlock(const float* in, const float* drive, uint32_t driveStride, float* out,
               uint32_t numFrames, uint32_t channels, OutputScale scale) const {
    const Shape& s = static_cast<const Shape&>(*this);
    for (uint32_t f = 0; f < numFrames; ++f, drive += driveStride) {
      const double d = *drive;
      for (uint32_t ch = 0; ch < channels; ++ch, ++in, ++out) *out = scale(s.shape(double(*in) * d));
    }
  }
};
