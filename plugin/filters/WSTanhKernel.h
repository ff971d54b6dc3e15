// Soft saturation: the driven signal through tanh, results too small to matter flushed to zero.
#pragma once

#include <cmath>

#include "dsp/ExactMath.h"
#include "dsp/Numeric.h"
#include "dsp/ShaperKernel.h"

class WSTanhKernel : public ShaperKernel<WSTanhKernel> {
 public:
  double shape(double x) const {
    // The driven value and the curve are both stored as floats before the guard.
    const float y = ExactMath::tanhToFloat(double(float(x)), [](double t) { return t; });
    return double(kroDenormalGuard(y));
  }
};
