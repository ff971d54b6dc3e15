// The hard clip: the driven signal limited to [-1, 1].
#pragma once

#include "dsp/ShaperKernel.h"

class WSHardClipKernel : public ShaperKernel<WSHardClipKernel> {
 public:
  double shape(double x) const { return syClampUnit(x); }
};
