// The oversampled pulse's kernel: the pulse averaged over 16 sub-steps per sample, so that an edge
// inside a sample period gives the fraction of the sub-steps on either side instead of a full
// jump. The phase is a 32-bit float in cycles.
#pragma once

#include "sources/OscPhaseKernel.h"

class OscPulsePureOversampleKernel : public OscPhaseKernel<OscPulsePureOversampleKernel, float> {
 public:
  static constexpr float kPeriod = 1.0f;
  static constexpr int kSubSteps = 16;

  void setPulseWidth(float w) { controls.pulseWidth = w; }

  static double shape(float phase, const Controls& c) {
    // The sub-steps span one sample's increment, whatever the step count.
    const double subInc = c.increment * 0.0625;
    double x = double(phase) + double(c.phaseOffset);
    double sum = 0.0;
    for (int j = 0; j < kSubSteps; ++j) {
      wrap(x, 1.0);
      sum += x < double(c.pulseWidth) ? 0.0625 : -0.0625;
      x += subInc;
    }
    return sum * double(c.volume);
  }
};

extern template class OscPhaseKernel<OscPulsePureOversampleKernel, float>;
