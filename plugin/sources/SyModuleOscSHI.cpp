#include "sources/SyModuleOscSHI.h"

#include "dsp/Numeric.h"
#include "dsp/Rand15.h"

namespace {

// name       mode            min          max       reset
constexpr PortSpec kInputs[] = {
    {"minamp", SYPORT_MODE_BE, -10000.0f, 10000.0f, -1.0f},
    {"maxamp", SYPORT_MODE_BE, -10000.0f, 10000.0f, 1.0f},
    {"minspd", SYPORT_MODE_BE, 0.000001f, 10000.0f, 1.0f},
    {"maxspd", SYPORT_MODE_BE, 0.000001f, 10000.0f, 100.0f},
};

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

constexpr double kInvRandMax = 3.0518509447574615e-05;  // 1 / 32767: both ends can be drawn

// A value drawn uniformly from [lo, hi]: the scaled draw is rounded, then the sum.
float draw(float lo, float hi) {
  const float scaled = float(double(rand15()) * kInvRandMax * (double(hi) - double(lo)));
  return float(double(lo) + double(scaled));
}

}  // namespace

void SyModuleOscSHI::init() {
  SyModuleOsc::init();
  static_assert(syPortsAre(kInputs, {{kMinAmp, "minamp"}, {kMaxAmp, "maxamp"}, {kMinSpd, "minspd"},
                                     {kMaxSpd, "maxspd"}}));
  declareInputs(kInputs);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
}

// The first step after a reset starts a glide from 0, clamped into the limits.
void SyModuleOscSHI::reset() {
  SyModuleOsc::reset();
  t = 1.0f;
  dt = 1.0f;
  prev = 0.0f;
  next = 0.0f;
}

void SyModuleOscSHI::startGlide(uint32_t steps) {
  t = 0.0f;

  // Either limit may be the larger one.
  const float a = inputs[kMinAmp]->value[0];
  const float b = inputs[kMaxAmp]->value[0];
  const float lo = b < a ? b : a;
  const float hi = b < a ? a : b;
  // From the previous target, kept inside limits that may have changed since.
  prev = next < lo ? lo : (next > hi ? hi : next);
  next = draw(lo, hi);

  const float sa = inputs[kMinSpd]->value[0];
  const float sb = inputs[kMaxSpd]->value[0];
  const float duration = draw(sb < sa ? sb : sa, sb < sa ? sa : sb);  // milliseconds

  // A duration whose length lies beyond 32 bits saturates there (NaN gives 0); a glide lasts at
  // least one step.
  int32_t n = kroTruncate(double(duration) * double(mixRate) / 1000.0);
  if (n <= 0) n = 1;
  dt = float(double(steps) / double(n));
}

void SyModuleOscSHI::doCalc(uint32_t steps) {
  t = float(double(t) + double(dt));
  if (t >= 1.0f) startGlide(steps);

  // Smoothstep: the glide leaves prev and arrives at next with zero slope.
  const double u = t;
  const float s = float((3.0 - 2.0 * u) * (u * u));
  const float y = float(double(prev) + double(s) * (double(next) - double(prev)));
  SyOutput* out = outputs[kOutSmp];
  out->value[0] = float(double(y) * double(out->level) + double(out->offset));
}

PLEXA_CLASS_INFO(SyModuleOscSHI, plexa::methodTable(), plexa::constantTable())
