// The rising sawtooth's kernel: -1 at the cycle start rising to +1, from a 64-bit phase in cycles.
#pragma once

#include "sources/OscPhaseKernel.h"

class OscSawPureKernel : public OscPhaseKernel<OscSawPureKernel, double> {
 public:
  static constexpr double kPeriod = 1.0;

  static double shape(double phase, const Controls& c) {
    double x = double(c.phaseOffset) + phase;
    wrap(x, 1.0);
    return (2.0 * x - 1.0) * double(c.volume);
  }
};

extern template class OscPhaseKernel<OscSawPureKernel, double>;
