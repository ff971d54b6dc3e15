// Ring modulation: the product of two signals, cross-faded by `amount` with the dry first one
// (0 passes the first signal through, 1 gives the pure product). Like the shapers it keeps
// nothing from one sample to the next.
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"

class WSRingModulatorKernel {
 public:
  // The cross-fade, limited to [0, 1].
  void setAmount(float a) { amount = float(kroClamp(a, 0.0f, 1.0f)); }

  // One sample of each signal, before the output scale.
  double process(float s, float s2) const {
    return amount * (double(s2) * double(s)) + (1.0 - amount) * double(s);
  }

  // count samples (frames times channels, interleaved alike) of both signals into out.
  void processBlock(const float* s, const float* s2, float* out, uint32_t count,
               OutputScale scale) const {
    for (uint32_t k = 0; k < count; ++k) out[k] = scale(process(s[k], s2[k]));
  }

  double amount = 1.0;
};
