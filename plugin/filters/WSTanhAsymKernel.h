// The lopsided tanh-like curve of the sine of the driven signal: -5u against -4u in the
// exponents, so the negative half swings far wider than the positive one.
#pragma once

#include <cmath>

#include "dsp/ExactMath.h"
#include "dsp/Numeric.h"
#include "dsp/ShaperKernel.h"

class WSTanhAsymKernel : public ShaperKernel<WSTanhAsymKernel> {
 public:
  double shape(double x) const {
    // The driven value goes into the sine unrounded; sin keeps every exponent within +-5.
    const double u = ExactMath::sin(x);
    const double up = ExactMath::exp(4.0 * u);
    const double down = ExactMath::exp(-4.0 * u);
    const double y = (up - ExactMath::exp((-4.0 * u) * 1.25)) / (up + down);
    return double(kroDenormalGuard(float(y)));
  }
};
