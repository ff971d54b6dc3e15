// The band-limited saw's kernel: at every step a band-limited impulse train in closed form by the
// discrete summation formula (cosine harmonics of the fundamental rolling off geometrically, up to
// the last one below half the mix rate), its mean removed, through a leaky one-pole integrator
// that turns the train into a ramp.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"
#include "sources/OscKernel.h"

class OscSawDSFBLITKernel : public OscKernel {
 public:
  // The DSF gives the harmonic at half the mix rate this amplitude.
  static constexpr double kRolloff = 0.5;
  // The integrator's cutoff, as a fraction of the mix rate: a time constant of about 1600 samples.
  static constexpr double kIntegratorCutoff = 0.0001;
  static constexpr double kMinFrequency = 10.0;

  // Every field 0, then the restart.
  void reset();
  // What a reset and a sync pulse do: phase and integrator from 0, coefficients anew.
  void restart();

  void setVolume(float v) { volume = v; }
  void setPhaseOffset(float d) { phaseOffset = d; }
  // The frequency in Hz (the pitch, or its note's entry) and the mix rate it plays at.
  void setFrequency(float hz, float rate) {
    frequency = hz;
    mixRate = rate;
  }

  // One step standing for `steps` sample periods; restart is the sync test's verdict. Returns the
  // output value before level and offset, and whether the phase wrapped.
  double process(bool restart, uint32_t steps, bool& wrapped) {
    if (restart) this->restart();
    return step(steps, wrapped);
  }

  // numFrames single steps with the controls held, sync read at sync[k x syncStride]; smp and
  // syncOut receive one value per frame (the sync output 1 on a wrap, else the sync value).
  void processBlock(const float* sync, uint32_t syncStride, SyncTest test, float* smp,
                    OutputScale smpScale, float* syncOut, OutputScale syncScale,
                    uint32_t numFrames);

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

  // --- controls ----------------------------------------------------------------------------------
  float volume = 1.0f;
  float phaseOffset = 0.0f;  // moves where the impulse falls; the kept phase is not touched
  float frequency = 440.0f;
  float mixRate = 8000.0f;

 private:
  double step(uint32_t steps, bool& wrapped);
  // The increment of the pitch and mix rate as they are: cycles per sample.
  double heldIncrement() const;
  // This step's increment, and the DSF terms when it is not the one they were computed from.
  inline void takeIncrement(double P);
  // The DSF and integrator step at the increment taken.
  inline double dsfStep(uint32_t steps, bool& wrapped);
  // Frames a block loop takes in one run of passes.
  static constexpr uint32_t kChunk = 64;
  // n single steps at the increment taken, none of them a restart.
  void runFrames(const float* sync, uint32_t syncStride, float* smp, OutputScale smpScale,
                 float* syncOut, OutputScale syncScale, uint32_t n);
};
