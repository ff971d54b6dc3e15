// Wave folding: the driven signal is reflected at the edges -1 and 1 until it lies between them,
// keeping the damping's fraction of its overshoot at each bounce (1: lossless, 0: onto the edge).
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "dsp/ShaperKernel.h"

class WSHardBounceKernel : public ShaperKernel<WSHardBounceKernel> {
 public:
  // Rounds of reflection a value gets before what is still outside lands on its edge. Any value
  // a signal of ordinary size produces settles long before; the bound only keeps a huge value
  // with a damping just below 1, whose overshoot shrinks by a hair per bounce, from stalling.
  static constexpr uint32_t kMaxRounds = 1024;

  // The damping, limited to [0, 1] (a NaN passes and makes every bounce NaN).
  void setDamping(float d) { damping = kroClamp(d, 0.0f, 1.0f); }

  double shape(double x) const { return bounce(x, damping); }

  // x reflected into [-1, 1] with damping a in [0, 1] (or NaN, which passes through).
  static double bounce(double x, double a);

  double damping = 1.0;
};
