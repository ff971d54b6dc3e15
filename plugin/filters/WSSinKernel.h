// The sine curve: the driven signal, limited to [-1, 1], through the sine's first quarter.
#pragma once

#include <cmath>

#include "dsp/ExactMath.h"
#include "dsp/ShaperKernel.h"

class WSSinKernel : public ShaperKernel<WSSinKernel> {
 public:
  double shape(double x) const {
    // [-1, 1] onto the sine's first quarter, [0, pi / 2], and its 0 ... 1 back onto [-1, 1].
    const double d = 0.5 * syClampUnit(x) + 0.5;
    return 2.0 * ExactMath::sin((d * kPi) * 0.5) - 1.0;
  }

 private:
  static constexpr double kPi = 3.141592653589793;
};
