#include "filters/FltBiquadRBJKernel.h"

#include <bit>
#include <cmath>

#include "dsp/ExactMath.h"
#include "dsp/Numeric.h"
#include "dsp/PlainEvaluation.h"
#include "dsp/SyFltJitter.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfLn2 = 0.34657359027997264;  // ln 2 / 2, of the bandwidth form of alpha
// The jitter depths and the narrowest bandwidth, as the 32-bit constants they are.
constexpr double kFreqJitter = double(0.15f);
constexpr double kQJitter = double(0.05f);
constexpr double kMinBandwidth = double(0.3f);
// Anything beyond this is a runaway: it leaves as silence and enters the history as 0.
constexpr float kRunaway = 10.0f;

// The same bits whether a value is computed again or read back: held inputs are compared by their
// bits, which also tells a NaN or -0 apart.
inline bool sameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

}  // namespace

inline void FltBiquadRBJKernel::holdInputs() {
  // The plain evaluation keeps nothing: everything is computed again at every step.
  if (syPlainEvaluation() || !gainKnown || !sameBits(gain, gainKey)) {
    gainKnown = true;
    gainKey = gain;
    A = float(ExactMath::pow(10.0, double(gain) / 40.0));
    beta = float(std::sqrt(double(float(double(A) + double(A)))));
  }
  if (syPlainEvaluation() || !anglesKnown || !sameBits(freq, anglesFreq) || !sameBits(mixRate, anglesRate)) {
    anglesKnown = true;
    anglesFreq = freq;
    anglesRate = mixRate;
    angles.invalidate();
  }
}

inline FltBiquadRBJKernel::Angle FltBiquadRBJKernel::angleOf(float f) const {
  const double R = mixRate;
  // The normalised frequency: 1 stands for a quarter of the mix rate.
  const float F = float(double(f) * 0.5 * 0.5 * R);
  const float w0 = float(kTwoPi * double(F) / R);
  return {w0, float(ExactMath::sin(double(w0))), float(ExactMath::cos(double(w0)))};
}

inline void FltBiquadRBJKernel::computeCoefficients(const Angle& t, double bw) {
  const float w0 = t.w0, sn = t.sn, cs = t.cs;
  const float alpha = float(double(sn) * ExactMath::sinh(kHalfLn2 * bw * double(w0) / double(sn)));

  // One row per type: b0, b1, b2, a0, a1, a2.
  struct Raw {
    double b0, b1, b2, a0, a1, a2;
  };
  const double a = A, s = sn, c = cs, al = alpha, be = beta;
  Raw k;
  switch (type) {
    case kLowPass:
      k = {(1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kHighPass:
      k = {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kBandPass:
      k = {al, 0.0, -al, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kNotch:
      k = {1.0, -2.0 * c, 1.0, 1.0 + al, -2.0 * c, 1.0 - al};
      break;
    case kPeaking:
      k = {1.0 + al * a, -2.0 * c, 1.0 - al * a, 1.0 + al / a, -2.0 * c, 1.0 - al / a};
      break;
    case kLowShelf:
      k = {a * ((a + 1.0) - (a - 1.0) * c + be * s), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
           a * ((a + 1.0) - (a - 1.0) * c - be * s), (a + 1.0) + (a - 1.0) * c + be * s,
           -2.0 * ((a - 1.0) + (a + 1.0) * c), (a + 1.0) + (a - 1.0) * c - be * s};
      break;
    default:  // kHighShelf
      k = {a * ((a + 1.0) + (a - 1.0) * c + be * s), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
           a * ((a + 1.0) + (a - 1.0) * c - be * s), (a + 1.0) - (a - 1.0) * c + be * s,
           2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - be * s};
      break;
  }
  // The raw coefficients are 32-bit values before they are normalised.
  const double rb0 = float(k.b0), rb1 = float(k.b1), rb2 = float(k.b2);
  const double ra0 = float(k.a0), ra1 = float(k.a1), ra2 = float(k.a2);
  c0 = float(rb0 / ra0);
  c1 = float(rb1 / ra0);
  c2 = float(rb2 / ra0);
  c3 = float(ra1 / ra0);
  c4 = float(ra2 / ra0);
}

inline void FltBiquadRBJKernel::jitterCoefficients() {
  // Two draws per sample, frequency first.
  const Angle& angle = angles.get(rand15(), [this](int32_t draw) {
    const float u = syFltJitterOf(draw);
    const float f = kroClamp(float(double(freq) * (1.0 + kFreqJitter * double(u))), kSyFltMinFreq,
                             1.0f);
    return angleOf(f);
  });
  const float u2 = syFltJitter();
  const float qj = kroClamp(float(double(q) + kQJitter * double(u2)), 0.0f, 1.0f);
  const double bw = (1.0 - double(qj)) * 4.0 + kMinBandwidth;  // octaves, 4.3 down to 0.3
  computeCoefficients(angle, bw);
}

void FltBiquadRBJKernel::processBlock(const float* in, float* out, uint32_t numFrames,
                                 uint32_t channels, OutputScale scale) {
  const uint32_t nc = channels < 2 ? channels : 2;
  holdInputs();
  for (uint32_t f = 0; f < numFrames; ++f, in += channels, out += channels) {
    jitterCoefficients();
    for (uint32_t ch = 0; ch < nc; ++ch) {
      History& h = history[ch];
      const float x = kroDenormalGuard(in[ch]);
      float y = float(double(c0) * x + double(c1) * h.x1 + double(c2) * h.x2 - double(c3) * h.y1 -
                      double(c4) * h.y2);
      // Not a number (from a NaN or infinite input, or coefficients a huge gain made NaN) would
      // stay in the history for ever: the channel restarts from silence instead.
      const bool restart = std::isnan(y);
      if (!(y >= -kRunaway && y <= kRunaway)) y = 0.0f;
      y = kroDenormalGuard(y);
      out[ch] = scale(y);
      if (restart) {
        h = History{};
        continue;
      }
      h.x2 = h.x1;
      h.x1 = x;
      h.y2 = h.y1;
      h.y1 = y;
    }
  }
}
