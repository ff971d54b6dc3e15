// The triangle's kernel: -1 at the cycle start, +1 at mid-cycle, falling back towards -1. The phase
// is kept in 64 bits; the waveform is computed from its 32-bit rounding.
#pragma once

#include "sources/OscPhaseKernel.h"

class OscTriPureKernel : public OscPhaseKernel<OscTriPureKernel, double> {
 public:
  static constexpr double kPeriod = 1.0;

  static double shape(double phase, const Controls& c) {
    float x = float(double(c.phaseOffset) + double(float(phase)));
    wrap(x, 1.0f);
    const float y = x < 0.5f ? float(4.0 * double(x) - 1.0) : float(1.0 - 4.0 * (double(x) - 0.5));
    return float(double(c.volume) * double(y));
  }
};

extern template class OscPhaseKernel<OscTriPureKernel, double>;
