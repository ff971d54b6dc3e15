// The pulse's kernel: high from the cycle start for the width's fraction of the cycle, low for the
// rest. The phase is a 32-bit float in cycles, rounded at every step.
#pragma once

#include "sources/OscPhaseKernel.h"

class OscPulsePureKernel : public OscPhaseKernel<OscPulsePureKernel, float> {
 public:
  static constexpr float kPeriod = 1.0f;

  void setPulseWidth(float w) { controls.pulseWidth = w; }

  static double shape(float phase, const Controls& c) {
    float x = float(double(phase) + double(c.phaseOffset));
    wrap(x, 1.0f);
    const float y = x < c.pulseWidth ? 1.0f : -1.0f;
    return float(double(c.volume) * double(y));
  }
};

extern template class OscPhaseKernel<OscPulsePureKernel, float>;
