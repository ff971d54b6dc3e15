// A second-order filter with seven responses after the RBJ audio-EQ cookbook in its bandwidth
// form. Cutoff and bandwidth are jittered by the shared random source at every sample, so the
// coefficients are rebuilt at every sample; a runaway output sample is replaced by silence, and a
// channel whose output is no longer a number restarts from silence.
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "dsp/OutputScale.h"
#include "dsp/SyFltJitter.h"
#include "dsp/SyJitterTable.h"

class FltBiquadRBJKernel {
 public:
  enum : int32_t { kLowPass, kHighPass, kBandPass, kNotch, kPeaking, kLowShelf, kHighShelf };

  void init(float rate) {
    setRate(rate);
    reset();
  }
  void setRate(float rate) { mixRate = rate; }
  // The response: truncated toward zero and limited to the seven types.
  void setType(float t) { type = kroClamp(kroTruncate(t), int32_t(kLowPass), int32_t(kHighShelf)); }
  void setGain(float dB) { gain = dB; }
  // Cutoff, 1 for a quarter of the mix rate, and the sharpness q in [0, 1]; both are jittered and
  // limited per sample.
  void setFreq(float f) { freq = f; }
  void setQ(float x) { q = x; }
  void reset() { history[0] = history[1] = History{}; }
  // Whether this filter keeps its angles in a table (see SyJitterTable: beyond the plugin's
  // budget of tables it computes them at every sample, with the same bits).
  bool keepsTable() const { return angles.holds(); }

  // numFrames frames of `channels` (at most two) interleaved channels from in to out. Every frame
  // draws twice from the shared random source, frequency first, whatever the channel count.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale);

  float mixRate = 8000.0f;
  int32_t type = kLowPass;
  float gain = 2.0f;
  float freq = 1.0f;
  float q = 0.0f;

  // Normalised coefficients of the current step: b0/a0, b1/a0, b2/a0, a1/a0, a2/a0.
  float c0 = 0.0f;
  float c1 = 0.0f;
  float c2 = 0.0f;
  float c3 = 0.0f;
  float c4 = 0.0f;

  // Filter history of one channel: the previous two inputs and outputs.
  struct History {
    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
  };
  History history[2];

 private:
  // What the jittered cutoff gives: the angle and its sine and cosine.
  struct Angle {
    float w0 = 0.0f;
    float sn = 0.0f;
    float cs = 0.0f;
  };
  // The angle depends only on the held cutoff, the mix rate and the frequency draw, so it is kept
  // per draw while those two hold; a new cutoff or rate makes the kept angles stale.
  SyJitterTable<Angle> angles;
  bool anglesKnown = false;
  float anglesFreq = 0.0f;
  float anglesRate = 0.0f;
  // The gain's amplitude and shelf slope while the gain holds.
  float gainKey = 0.0f;
  bool gainKnown = false;
  float A = 1.0f;
  float beta = 1.0f;

  inline void holdInputs();
  inline Angle angleOf(float f) const;
  inline void jitterCoefficients();
  inline void computeCoefficients(const Angle& t, double bw);
};
