#include "filters/SyModuleFltPhaser6St.h"

#include <cmath>

namespace {

// name         mode            min    max       reset
constexpr PortSpec kInputs[] = {
    {"smp",      SYPORT_MODE_SE, -1.0f, 1.0f,     0.0f},
    {"freqlo",   SYPORT_MODE_BE, 0.1f,  16000.0f, 400.0f},
    {"freqhi",   SYPORT_MODE_BE, 0.1f,  16000.0f, 1000.0f},
    {"feedback", SYPORT_MODE_BE, 0.0f,  1.0f,     0.3f},
    {"rate",     SYPORT_MODE_BE, 0.0f,  16000.0f, 3.0f},
    {"depth",    SYPORT_MODE_BE, 0.0f,  1.0f,     0.3f},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};

constexpr double kPi = 3.141592653589793;

// The module's own limits, which differ from the declared ranges (a rate of 0 runs at 0.1 Hz).
double limit(float x, double lo, double hi) {
  const double v = x;
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

}  // namespace

void SyModuleFltPhaser6St::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreqLo, "freqlo"}, {kFreqHi, "freqhi"},
                                     {kFeedback, "feedback"}, {kRate, "rate"}, {kDepth, "depth"}}));
  declareInputs(kInputs);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
  for (Channel& c : channels) c = Channel{};
  lfoPhase = 0.0f;
}

// Only the graph reset: a ringing feedback path and the LFO carry on through it.
void SyModuleFltPhaser6St::reset() { SyModule::reset(); }

void SyModuleFltPhaser6St::doCalc(uint32_t steps) {
  const SyInput* smp = inputs[kSmp];
  const double fLo = limit(inputs[kFreqLo]->value[0], 0.1, 16000.0);
  const double fHi = limit(inputs[kFreqHi]->value[0], 0.1, 16000.0);
  const double fb = limit(inputs[kFeedback]->value[0], 0.0, 1.0);
  const double rate = limit(inputs[kRate]->value[0], 0.1, 16000.0);
  const double depth = limit(inputs[kDepth]->value[0], 0.0, 1.0);

  // Corner frequencies as fractions of half the mix rate.
  const double halfRate = double(mixRate) * 0.5;
  const float dMin = float(fLo / halfRate);
  const float dMax = float(fHi / halfRate);
  const float increment = float(rate / double(mixRate) * double(steps) * 2.0 * kPi);

  // The sweep reads the phase before this step's increment.
  const float s = float(std::sin(double(lfoPhase)));
  const float d = float(double(dMin) + (double(s) + 1.0) * 0.5 * (double(dMax) - double(dMin)));

  double p = double(lfoPhase) + double(increment);
  if (p < 0.0) p += kTwoPiF;
  else if (p > kTwoPiF) p -= kTwoPiF;
  // One period off is all the single correction above handles; a sweep faster than the mix rate
  // (or a large step count) would otherwise let the phase climb until its float runs out of
  // precision and the LFO freezes. A NaN mix rate must not leave the phase NaN for good.
  if (p > kTwoPiF) p = std::fmod(p, kTwoPiF);
  if (std::isnan(p)) p = 0.0;
  lfoPhase = float(p);

  const float a = float((1.0 - double(d)) / (1.0 + double(d)));

  SyOutput* out = outputs[kOutSmp];
  const double level = out->level;
  const double offset = out->offset;
  for (uint32_t i = 0; i < smp->numChannels; ++i) {
    Channel& c = channels[i];
    for (Stage& st : c.stages) st.coefficient = a;
    const float x = smp->value[i];
    float u = float(double(x) + fb * double(c.feedbackState));
    for (uint32_t k = kNumStages; k-- > 0;) {
      Stage& st = c.stages[k];
      const float y = float(double(st.state) - double(a) * double(u));
      st.state = float(double(u) + double(a) * double(y));
      u = y;
    }
    c.feedbackState = u;
    const float r = float(double(x) + depth * double(u));
    out->value[i] = float(double(r) * level + offset);
    // A NaN or infinity that got into the loop (from the input or a NaN mix rate) would ring in
    // it for ever, since reset keeps this state: this sample carries it out, the history restarts.
    if (!std::isfinite(c.feedbackState)) {
      const float coefficient = a;
      c = Channel{};
      for (Stage& st : c.stages) st.coefficient = coefficient;
    }
  }
}

PLEXA_CLASS_INFO(SyModuleFltPhaser6St, plexa::methodTable(), plexa::constantTable())
