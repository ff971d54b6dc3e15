#include "sources/OscSawDSFBLITKernel.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

void OscSawDSFBLITKernel::reset() {
  phase = rolloff = inc = period = numTerms = ratio = ratioPow = 0.0;
  x1 = y1 = a1 = b0 = y = v = 0.0;
  restart();
}

void OscSawDSFBLITKernel::restart() {
  phase = inc = period = x1 = y1 = v = 0.0;
  termsFor = -1.0;
  rolloff = kRolloff;
  // The bilinear transform's prewarped cutoff of the one-pole integrator.
  const double thetaC = std::atan(kPi * kIntegratorCutoff);
  a1 = -(1.0 - thetaC) / (1.0 + thetaC);
  b0 = 0.5;
}

double OscSawDSFBLITKernel::heldIncrement() const {
  // Never backwards and never above half the mix rate, where the DSF has no harmonic left. The
  // negated test also sends a NaN pitch to the floor: it would otherwise stay in the integrator.
  const double halfRate = double(mixRate) * 0.5;
  double f = frequency;
  if (!(f >= kMinFrequency)) f = kMinFrequency;
  else if (f > halfRate) f = halfRate;
  return f / double(mixRate);
}

inline void OscSawDSFBLITKernel::takeIncrement(double P) {
  inc = P;
  if (P != termsFor) {
    termsFor = P;
    period = 1.0 / P;
    numTerms = std::floor(period * 0.5) + 1.0;
    ratio = std::pow(rolloff, 1.0 / (period * 0.5));
    ratioPow = std::pow(ratio, numTerms);
  }
}

inline double OscSawDSFBLITKernel::dsfStep(uint32_t steps, bool& wrapped) {
  // --- DSF step ---
  // The phase input moves where the impulse falls; the kept phase is not touched. A NaN from it
  // becomes 0 for the same reason as the pitch's.
  float x = float(phase + double(phaseOffset));
  wrapState(x, 1.0f);
  const double theta = kTwoPi * double(x);

  const double rho = ratio;
  const double rhoM = ratioPow;
  const double M = numTerms;
  const double cosTheta = std::cos(theta);
  const double numerator =
      (1.0 - rhoM * std::cos(M * theta)) - (cosTheta - rhoM * std::cos(M * theta - theta)) * rho;
  const double denominator = (rho * (rho - 2.0 * cosTheta) + 1.0) * period;
  // Less the constant term 1/N: the harmonics 1 ... M - 1, mean 0.
  v = numerator / denominator - inc;

  // --- integrator ---
  y = (v + x1) * b0 - a1 * y1;
  // -4 makes the integrated train a rising ramp of about +-1 that drops at each cycle start.
  const double out = y * -4.0 * double(volume);

  wrapped = advance(phase, inc, steps, 1.0);
  x1 = v;
  y1 = y;
  return out;
}

double OscSawDSFBLITKernel::step(uint32_t steps, bool& wrapped) {
  takeIncrement(heldIncrement());
  return dsfStep(steps, wrapped);
}

void OscSawDSFBLITKernel::processBlock(const float* sync, uint32_t syncStride, SyncTest test,
                                       float* smp, OutputScale smpScale, float* syncOut,
                                       OutputScale syncScale, uint32_t numFrames) {
  // The pitch and mix rate hold for the block: the increment is the same at every frame, and
  // only a restart makes the powers that depend on it be computed again (to the same values).
  const double P = heldIncrement();
  for (uint32_t k = 0; k < numFrames; ++k) {
    const float s = sync[k * syncStride];
    if (test.restarts(s)) restart();
    takeIncrement(P);
    bool wrapped = false;
    smp[k] = smpScale(dsfStep(1, wrapped));
    syncOut[k] = syncScale(wrapped ? 1.0 : double(s));
  }
}
