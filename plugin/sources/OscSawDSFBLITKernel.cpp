#include "sources/OscSawDSFBLITKernel.h"

#include <cmath>

#include "dsp/ExactMath.h"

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
  // The bilinear transform's prewarped cutoff of the one-pole integrator: atan(kPi *
  // kIntegratorCutoff), correctly rounded (mpmath), rather than libm's on whatever machine.
  constexpr double thetaC = 0x1.496b7b9df3127p-12;
  static_assert(kPi * kIntegratorCutoff == 0x1.496b7c53c5b02p-12, "thetaC is the arc tangent of this");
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
    ratio = ExactMath::pow(rolloff, 1.0 / (period * 0.5));
    ratioPow = ExactMath::pow(ratio, numTerms);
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
  const double cosTheta = ExactMath::cos(theta);
  const double numerator =
      (1.0 - rhoM * ExactMath::cos(M * theta)) - (cosTheta - rhoM * ExactMath::cos(M * theta - theta)) * rho;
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
  for (uint32_t k = 0; k < numFrames;) {
    // A run of frames of which only the first may restart: the DSF terms hold through it.
    if (test.restarts(sync[k * syncStride])) restart();
    takeIncrement(P);
    uint32_t n = 1;
    while (n < kChunk && k + n < numFrames && !test.restarts(sync[(k + n) * syncStride])) ++n;
    runFrames(sync + k * syncStride, syncStride, smp + k, smpScale, syncOut + k, syncScale, n);
    k += n;
  }
}

void OscSawDSFBLITKernel::runFrames(const float* sync, uint32_t syncStride, float* smp,
                                    OutputScale smpScale, float* syncOut, OutputScale syncScale,
                                    uint32_t n) {
  // The step of dsfStep in passes over the run: the phase and the integrator are serial but
  // cheap, the cosines are calls with little else alive around them, and the train's arithmetic
  // between them has no dependence from frame to frame.
  double theta[kChunk], cosTheta[kChunk], cosM[kChunk], cosM1[kChunk], train[kChunk];
  bool wrapped[kChunk];
  for (uint32_t i = 0; i < n; ++i) {
    float x = float(phase + double(phaseOffset));
    wrapState(x, 1.0f);
    theta[i] = kTwoPi * double(x);
    wrapped[i] = advance(phase, inc, 1, 1.0);
  }
  const double rho = ratio, rhoM = ratioPow, M = numTerms, N = period, P = inc;
  for (uint32_t i = 0; i < n; ++i) {
    cosTheta[i] = ExactMath::cos(theta[i]);
    cosM[i] = ExactMath::cos(M * theta[i]);
    cosM1[i] = ExactMath::cos(M * theta[i] - theta[i]);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const double numerator = (1.0 - rhoM * cosM[i]) - (cosTheta[i] - rhoM * cosM1[i]) * rho;
    const double denominator = (rho * (rho - 2.0 * cosTheta[i]) + 1.0) * N;
    train[i] = numerator / denominator - P;
  }
  for (uint32_t i = 0; i < n; ++i) {
    v = train[i];
    y = (v + x1) * b0 - a1 * y1;
    smp[i] = smpScale(y * -4.0 * double(volume));
    syncOut[i] = syncScale(wrapped[i] ? 1.0 : double(sync[i * syncStride]));
    x1 = v;
    y1 = y;
  }
}
