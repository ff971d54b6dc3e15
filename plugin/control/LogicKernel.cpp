#include "control/LogicKernel.h"

#include <cstddef>

void LogicKernel::setOp(float v) {
  if (!(v > 0.0f)) op = kAnd;
  else if (v >= float(kNumOps - 1)) op = kNumOps - 1;
  else op = int32_t(v + 0.5f);
}

bool LogicKernel::compare(bool was, double x, double level) const {
  const double half = 0.5 * double(hysteresis);
  if (x > level + half) return true;
  if (x < level - half) return false;
  return was;  // between the edges, at one of them, or a NaN
}

float LogicKernel::process(float a, float b) {
  const bool wasA = gateA;
  gateA = compare(gateA, a, threshold);
  gateB = compare(gateB, b, threshold);
  // Always followed, so that choosing compare later starts from where a and b stand.
  compared = compare(compared, double(a) - double(b), 0.0);
  bool y = false;
  switch (op) {
    case kAnd: y = gateA && gateB; break;
    case kOr: y = gateA || gateB; break;
    case kXor: y = gateA != gateB; break;
    case kNot: y = !gateA; break;
    case kCompare: y = compared; break;
    default: y = gateA && !wasA; break;
  }
  return y ? 1.0f : 0.0f;
}

void LogicKernel::process(const float* a, uint32_t aStride, const float* b, uint32_t bStride, float* out,
                          uint32_t numFrames, OutputScale scale) {
  for (uint32_t f = 0; f < numFrames; ++f) out[f] = scale(process(a[size_t(f) * aStride], b[size_t(f) * bStride]));
}
