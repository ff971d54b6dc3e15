#include "sources/OscSHIKernel.h"

#include "dsp/Numeric.h"
#include "dsp/Rand15.h"

namespace {

constexpr double kInvRandMax = 3.0518509447574615e-05;  // 1 / 32767: both ends can be drawn

// A value drawn uniformly from [lo, hi]: the scaled draw is rounded, then the sum.
float draw(float lo, float hi) {
  const float scaled = float(double(rand15()) * kInvRandMax * (double(hi) - double(lo)));
  return float(double(lo) + double(scaled));
}

}  // namespace

void OscSHIKernel::startGlide(uint32_t steps) {
  t = 0.0f;

  const float lo = ampB < ampA ? ampB : ampA;
  const float hi = ampB < ampA ? ampA : ampB;
  // From the previous target, kept inside limits that may have changed since.
  prev = next < lo ? lo : (next > hi ? hi : next);
  next = draw(lo, hi);

  const float sa = durationA;
  const float sb = durationB;
  const float duration = draw(sb < sa ? sb : sa, sb < sa ? sa : sb);  // milliseconds

  // A duration whose length lies beyond 32 bits saturates there (NaN gives 0); a glide lasts at
  // least one step.
  int32_t n = kroTruncate(double(duration) * double(mixRate) / 1000.0);
  if (n <= 0) n = 1;
  dt = float(double(steps) / double(n));
}

float OscSHIKernel::process(uint32_t steps) {
  t = float(double(t) + double(dt));
  if (t >= 1.0f) startGlide(steps);

  // Smoothstep: the glide leaves prev and arrives at next with zero slope.
  const double u = t;
  const float s = float((3.0 - 2.0 * u) * (u * u));
  return float(double(prev) + double(s) * (double(next) - double(prev)));
}
