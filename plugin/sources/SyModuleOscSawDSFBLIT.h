// A sawtooth without aliasing: at every sample a band-limited impulse train is evaluated in closed
// form with the discrete summation formula (cosine harmonics of the fundamental, rolling off
// geometrically, up to the last one below half the mix rate), its mean removed, and a leaky
// one-pole integrator turns the train into a ramp.
#pragma once

#include "sources/SyModuleOsc.h"

class SyModuleOscSawDSFBLIT : public plexa::ScriptClass<SyModuleOscSawDSFBLIT, SyModuleOsc> {
 public:
  static const plexa::ClassInfo& classInfo(plexa::ClassTag<SyModuleOscSawDSFBLIT>);

  enum : uint32_t { kVolume, kPitch, kPhase, kSync };

  // The DSF gives the harmonic at half the mix rate this amplitude.
  static constexpr double kRolloff = 0.5;
  // The integrator's cutoff, as a fraction of the mix rate: a time constant of about 1600 samples.
  static constexpr double kIntegratorCutoff = 0.0001;
  static constexpr double kMinFrequency = 10.0;

  SyModuleOscSawDSFBLIT() = default;

  void init() override;
  void reset() override;
  void doCalc(uint32_t steps) override;

  // What a reset and a sync pulse do: phase and integrator from 0, coefficients anew.
  void restart();

  // --- oscillator --------------------------------------------------------------------------------
  double phase = 0.0;    // cycles, [0, 1) after each step
  double rolloff = 0.0;  // amplitude of the harmonic at half the mix rate

  // --- this step's DSF terms, shared by the parts of the step ------------------------------------
  double inc = 0.0;       // frequency / mix rate, cycles per sample
  double period = 0.0;    // N = 1 / inc, samples per cycle
  double numTerms = 0.0;  // M = floor(N / 2) + 1, the constant term included
  double ratio = 0.0;     // rho = rolloff^(1 / (N / 2)), between neighbouring harmonics
  double ratioPow = 0.0;  // rho^M
  // The increment the four terms above were last computed from. They depend on it alone, so a
  // held pitch costs no powers; a restart forgets it.
  double termsFor = -1.0;

  // --- leaky integrator --------------------------------------------------------------------------
  double x1 = 0.0;  // previous train value
  double y1 = 0.0;  // previous output
  double a1 = 0.0;  // feedback coefficient
  double b0 = 0.0;  // input gain
  double y = 0.0;   // this step's output
  double v = 0.0;   // this step's train value
};
