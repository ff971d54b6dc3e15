// The oversampled sawtooth's kernel: the rising sawtooth averaged over 16 sub-steps per sample,
// which softens its falling edge.
#pragma once

#include "sources/OscPhaseKernel.h"

class OscSawPureOversampleKernel : public OscPhaseKernel<OscSawPureOversampleKernel, double> {
 public:
  static constexpr double kPeriod = 1.0;
  static constexpr int kSubSteps = 16;

  static double shape(double phase, const Controls& c) {
    // The sub-steps span one sample's increment, whatever the step count.
    const double subInc = c.increment * 0.0625;
    double x = double(c.phaseOffset) + phase;
    double sum = 0.0;
    for (int j = 0; j < kSubSteps; ++j) {
      wrap(x, 1.0);
      sum += (2.0 * x - 1.0) / 16.0;
      x += subInc;
    }
    return sum * double(c.volume);
  }
};

extern template class OscPhaseKernel<OscSawPureOversampleKernel, double>;
