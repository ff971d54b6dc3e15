#include "filters/FltPhaser6StKernel.h"

#include <cmath>

#include "dsp/FloatSine.h"

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

void FltPhaser6StKernel::clear() {
  for (Channel& c : channels) c = Channel{};
  lfoPhase = 0.0f;
}

void FltPhaser6StKernel::processBlock(const float* in, float* out, uint32_t numFrames,
                                 uint32_t channels, OutputScale scale, uint32_t steps) {
  // Corner frequencies as fractions of half the mix rate.
  const double halfRate = double(mixRate) * 0.5;
  const float dMin = float(freqLo / halfRate);
  const float dMax = float(freqHi / halfRate);
  const float increment = float(lfoRate / double(mixRate) * double(steps) * 2.0 * kPi);
  const uint32_t nc = channels < 2 ? channels : 2;

  for (uint32_t f = 0; f < numFrames; ++f, in += channels, out += channels) {
    // The sweep reads the phase before this step's increment.
    const float s = FloatSine::sin(double(lfoPhase), 1.0);  // float(ExactMath::sin(...)), cheaper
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

    for (uint32_t i = 0; i < nc; ++i) {
      Channel& c = this->channels[i];
      for (Stage& st : c.stages) st.coefficient = a;
      const float x = in[i];
      float u = float(double(x) + feedback * double(c.feedbackState));
      for (uint32_t k = kNumStages; k-- > 0;) {
        Stage& st = c.stages[k];
        const float y = float(double(st.state) - double(a) * double(u));
        st.state = float(double(u) + double(a) * double(y));
        u = y;
      }
      c.feedbackState = u;
      const float r = float(double(x) + depth * double(u));
      out[i] = scale(r);
      // A NaN or infinity that got into the loop (from the input or a NaN mix rate) would ring in
      // it for ever, since a reset keeps this state: this sample carries it out, the history
      // restarts.
      if (!std::isfinite(c.feedbackState)) {
        c = Channel{};
        for (Stage& st : c.stages) st.coefficient = a;
      }
    }
  }
}
