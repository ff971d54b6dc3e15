// The smooth step: the driven signal, limited to [-1, 1], through 3d^2 - 2d^3 on [0, 1].
#pragma once

#include "dsp/ShaperKernel.h"

class WSSmoothStepKernel : public ShaperKernel<WSSmoothStepKernel> {
 public:
  double shape(double x) const {
    // d runs over [0, 1]; the polynomial's values 0 ... 1 are spread back onto [-1, 1].
    const double d = 0.5 * syClampUnit(x) + 0.5;
    return 2.0 * (3.0 - 2.0 * d) * (d * d) - 1.0;
  }
};
