#include "sources/SyModuleOscSawDSFBLIT.h"

#include <cmath>

namespace {

// name       mode            min     max      reset
constexpr PortSpec kInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f},
    {"pitch", SYPORT_MODE_BE, 10.0f, 2000.0f, 440.0f},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
    {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f},
};

constexpr double kPi = 3.141592653589793;

}  // namespace

void SyModuleOscSawDSFBLIT::init() {
  static_assert(syPortsAre(kInputs, {{kVolume, "volume"}, {kPitch, "pitch"}, {kPhase, "phase"},
                                     {kSync, "sync"}}));
  declarePhaseOscPorts(kInputs);
}

void SyModuleOscSawDSFBLIT::reset() {
  SyModuleOsc::reset();
  phase = rolloff = inc = period = numTerms = ratio = ratioPow = 0.0;
  x1 = y1 = a1 = b0 = y = v = 0.0;
  restart();
}

void SyModuleOscSawDSFBLIT::restart() {
  phase = inc = period = x1 = y1 = v = 0.0;
  termsFor = -1.0;
  rolloff = kRolloff;
  // The bilinear transform's prewarped cutoff of the one-pole integrator.
  const double thetaC = std::atan(kPi * kIntegratorCutoff);
  a1 = -(1.0 - thetaC) / (1.0 + thetaC);
  b0 = 0.5;
}

void SyModuleOscSawDSFBLIT::doCalc(uint32_t steps) {
  const float volume = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float s = inputs[kSync]->value[0];

  // A hard sync restarts the integrator too, so the new ramp starts clean in this very step.
  if (syncRestarts(inputs[kSync])) restart();

  // Never backwards and never above half the mix rate, where the DSF has no harmonic left. The
  // negated test also sends a NaN pitch to the floor: it would otherwise stay in the integrator.
  const double halfRate = double(mixRate) * 0.5;
  double f = frequency(p);
  if (!(f >= kMinFrequency)) f = kMinFrequency;
  else if (f > halfRate) f = halfRate;

  // --- DSF step ---
  const double P = f / double(mixRate);
  inc = P;
  if (P != termsFor) {
    termsFor = P;
    period = 1.0 / P;
    numTerms = std::floor(period * 0.5) + 1.0;
    ratio = std::pow(rolloff, 1.0 / (period * 0.5));
    ratioPow = std::pow(ratio, numTerms);
  }

  // The phase input moves where the impulse falls; the kept phase is not touched. A NaN from it
  // becomes 0 for the same reason as the pitch's.
  float x = float(phase + double(d));
  OscKernel::wrapState(x, 1.0f);
  const double theta = kTwoPi * double(x);

  const double rho = ratio;
  const double rhoM = ratioPow;
  const double M = numTerms;
  const double cosTheta = std::cos(theta);
  const double numerator =
      (1.0 - rhoM * std::cos(M * theta)) - (cosTheta - rhoM * std::cos(M * theta - theta)) * rho;
  const double denominator = (rho * (rho - 2.0 * cosTheta) + 1.0) * period;
  // Less the constant term 1/N: the harmonics 1 ... M - 1, mean 0.
  v = numerator / denominator - P;

  // --- integrator ---
  y = (v + x1) * b0 - a1 * y1;
  // -4 makes the integrated train a rising ramp of about +-1 that drops at each cycle start.
  writeOutput(kOutSmp, y * -4.0 * double(volume));

  const bool wrapped = OscKernel::advance(phase, inc, steps, 1.0);
  writeSyncOutput(wrapped, s);

  x1 = v;
  y1 = y;
}

PLEXA_CLASS_INFO(SyModuleOscSawDSFBLIT, plexa::methodTable(), plexa::constantTable())
