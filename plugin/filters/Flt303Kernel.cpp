#include "filters/Flt303Kernel.h"

#include <cmath>
#include <cstring>

#include "dsp/ExactMath.h"
#include "dsp/Numeric.h"
#include "dsp/PlainEvaluation.h"
#include "dsp/SyFltJitter.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The jitter depths are 32-bit values.
constexpr double kFreqJitter = double(0.2f);
constexpr double kQJitter = double(0.3f);
// Seconds per decay step: 11 samples at 8000 Hz.
constexpr double kDecayStepTime = 0.001452;

// Held inputs are compared by their bits: a NaN then holds like any other value.
template <class T>
bool sameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void Flt303Kernel::reset() {
  envValue = 0.0;
  history[0] = History{};
  history[1] = History{};
  decayCounter = 0;
  prevTrigger = -1.0f;
}

inline void Flt303Kernel::holdInputs() {
  // The plain evaluation keeps nothing: everything is computed again at every step.
  if (syPlainEvaluation() || !held.known || !sameBits(held.mixRate, mixRate) || !sameBits(held.envDecay, envDecay) ||
      !sameBits(held.envMod, envMod)) {
    held.known = true;
    held.mixRate = mixRate;
    held.envDecay = envDecay;
    held.envMod = envMod;
    const double R = mixRate;
    held.w = kPi / R;
    held.baseTerm = 5.613 - 0.8 * envMod;
    held.peakTerm = 6.109 + 1.5876 * envMod;
    decayPeriod = kroTruncate(R * kDecayStepTime);
    if (decayPeriod < 1) decayPeriod = 1;
    decayMul = ExactMath::pow(0.1, double(decayPeriod) / ((2.3 * envDecay + 0.2) * R));
  }
  if (syPlainEvaluation() || !resDivsKnown || !sameBits(resDivsQ, q)) {
    resDivsKnown = true;
    resDivsQ = q;
    resDivs.invalidate();
  }
}

inline void Flt303Kernel::beginStep() {
  // Two draws per sample, frequency first.
  const float u = syFltJitter();
  const float f = kroClamp(float(double(freq) * (1.0 + kFreqJitter * double(u))), kSyFltMinFreq,
                           1.0f);
  const int32_t drawQ = rand15();
  const float u2 = syFltJitterOf(drawQ);
  const float qj = kroClamp(float(double(q) + kQJitter * double(u2)), 0.0f, 1.0f);

  cut = 1.6 * double(f) - 0.2;
  reso = 1.1 * double(qj);
  // reso depends only on the held resonance and this draw.
  resDiv = resDivs.get(drawQ, [this](int32_t) { return ExactMath::exp(3.455 * reso - 1.2); });

  const double w = held.w;
  envBase = w * ExactMath::exp(held.baseTerm + 2.1553 * cut - 0.7696 * (1.0 - reso));
  envPeak = w * ExactMath::exp(held.peakTerm + 2.1553 * cut - 1.2 * (1.0 - reso)) - envBase;

  const double s = envValue + envBase;
  const double rho = ExactMath::exp(-s / resDiv);
  a1 = 2.0 * rho * ExactMath::cos(2.0 * s);
  a2 = -(rho * rho);

  // After the poles: a new envelope acts from the next step.
  if (prevTrigger <= 0.0f && trigger > 0.0f) {
    envValue = envPeak;
    decayCounter = 0;
  }
}

inline void Flt303Kernel::endStep() {
  // At or past the period: a mix rate lowered since the last step shortens the period below the
  // count already reached, which must still end the period rather than never match again.
  if (++decayCounter >= decayPeriod) {
    decayCounter = 0;
    envValue *= decayMul;
  }
  // The envelope as well: a non-finite one (a huge or NaN depth or decay) starts again from rest.
  if (!std::isfinite(envValue)) envValue = 0.0;
  prevTrigger = trigger;
}

void Flt303Kernel::processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
                           OutputScale scale) {
  const uint32_t nc = channels < 2 ? channels : 2;
  holdInputs();
  for (uint32_t f = 0; f < numFrames; ++f, in += channels, out += channels) {
    beginStep();
    const double g0 = 0.2 * (1.0 - a1 - a2);
    for (uint32_t ch = 0; ch < nc; ++ch) {
      History& h = history[ch];
      double y = a1 * h.d1 + a2 * h.d2 + g0 * double(in[ch]);
      // A NaN or infinite input, or poles a runaway envelope made NaN, would stay in the history
      // for ever: the channel restarts from silence instead.
      if (!std::isfinite(y)) {
        h = History{};
        y = 0.0;
      }
      h.d0 = y;
      out[ch] = scale(3.0 * y);
      h.d2 = h.d1;
      h.d1 = h.d0;
    }
    endStep();
  }
}
