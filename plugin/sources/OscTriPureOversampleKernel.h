// The oversampled triangle's kernel: the triangle averaged over 16 sub-steps per sample, which
// rounds off its corners.
#pragma once

#include "sources/OscPhaseKernel.h"

class OscTriPureOversampleKernel : public OscPhaseKernel<OscTriPureOversampleKernel, double> {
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
      sum += x < 0.5 ? (4.0 * x - 1.0) / 16.0 : (1.0 - 4.0 * (x - 0.5)) / 16.0;
      x += subInc;
    }
    return sum * double(c.volume);
  }
};

extern template class OscPhaseKernel<OscTriPureOversampleKernel, double>;
