// The envelope-swept filter of a bass-line synthesizer: a two-pole resonant low-pass whose pole
// angle is driven by its own exponentially decaying envelope, restarted by a rising trigger.
// Cutoff and resonance are jittered by the shared random source at every sample. Everything but
// the input, the output and the remembered trigger is computed in double.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/OutputScale.h"
#include "dsp/SyFltJitter.h"
#include "dsp/SyJitterTable.h"

class Flt303Kernel {
 public:
  void init(float rate) {
    setRate(rate);
    reset();
  }
  void setRate(float rate) { mixRate = rate; }
  // Cutoff and resonance in [0, 1]; both are jittered and limited per sample.
  void setFreq(float f) { freq = f; }
  void setQ(float x) { q = x; }
  // The envelope restarts on every step whose trigger is above 0 after one at most 0.
  void setTrigger(float t) { trigger = t; }
  // A negative depth would let the envelope, and with it the pole angle, go below 0, where the
  // pole radius reaches 1 and the filter runs away; it counts as no depth.
  void setEnvMod(float m) { envMod = m < 0.0f ? 0.0 : double(m); }
  void setEnvDecay(float d) { envDecay = d; }
  // The envelope at rest, the history silent, the trigger low.
  void reset();
  // Whether this filter keeps its divisors in a table (see SyJitterTable: beyond the plugin's
  // budget of tables it computes them at every sample, with the same bits).
  bool keepsTable() const { return resDivs.holds(); }

  // numFrames frames of `channels` (at most two) interleaved channels from in to out. Every frame
  // draws twice from the shared random source, frequency first, whatever the channel count.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale);

  float mixRate = 8000.0f;
  float freq = 1.0f;
  float q = 0.0f;
  float trigger = -1.0f;

  // This step's derived parameters.
  double cut = 0.0;
  double reso = 0.0;
  double envMod = 1.0;
  double envDecay = double(0.1f);
  double decayMul = 0.0;  // applied to the envelope once per decay period
  double resDiv = 0.0;    // divisor of the pole-radius exponent

  // Feedback coefficients.
  double a1 = 0.0;
  double a2 = 0.0;

  // Envelope, in radians per sample: it jumps to envPeak on a trigger and decays towards 0, so
  // the pole angle glides from 2 (envBase + envPeak) back down to 2 envBase.
  double envValue = 0.0;
  double envBase = 0.0;
  double envPeak = 0.0;
  int32_t decayPeriod = 1;   // samples per decay step
  int32_t decayCounter = 0;  // samples since the last decay step
  float prevTrigger = -1.0f;

  // Filter history of one channel: the last output, the one before, and the current output.
  struct History {
    double d1 = 0.0;
    double d2 = 0.0;
    double d0 = 0.0;
  };
  History history[2];

 private:
  // What depends only on held inputs, kept while they hold (compared by their bits): the decay's
  // period and factor (mix rate and decay), the envelope's constant terms (mix rate and depth).
  struct Held {
    bool known = false;
    float mixRate = 0.0f;
    double envDecay = 0.0;
    double envMod = 0.0;
    double w = 0.0;         // pi / mix rate
    double baseTerm = 0.0;  // the depth's share of the base's exponent
    double peakTerm = 0.0;  // the depth's share of the peak's exponent
  };
  Held held;
  // The pole-radius divisor depends only on the held resonance and the resonance draw, so it is
  // kept per draw while the resonance holds; a new resonance makes the kept divisors stale.
  SyJitterTable<double> resDivs;
  bool resDivsKnown = false;
  float resDivsQ = 0.0f;

  // Brings what depends on held inputs up to date.
  inline void holdInputs();
  // Draws the step's jitter, derives the envelope and the poles, and takes the trigger.
  inline void beginStep();
  // Counts the step towards the envelope's decay.
  inline void endStep();
};
