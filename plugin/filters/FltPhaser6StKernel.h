// A six-stage phaser: the signal plus some of the chain's last output runs through six identical
// first-order all-pass stages, whose shared coefficient a sine LFO sweeps between two corner
// frequencies, and the chain's output is mixed back onto the dry signal.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class FltPhaser6StKernel {
 public:
  static constexpr uint32_t kNumStages = 6;
  // 2 pi as a 32-bit float: the period the LFO phase is kept within.
  static constexpr double kTwoPiF = 6.2831854820251465;

  void setRate(float rate) { mixRate = rate; }
  // The corners in Hz, limited to 0.1 ... 16000.
  void setFreqLo(float f) { freqLo = limit(f, 0.1, 16000.0); }
  void setFreqHi(float f) { freqHi = limit(f, 0.1, 16000.0); }
  // The share of the chain's output fed back, and mixed onto the dry signal, both in [0, 1].
  void setFeedback(float x) { feedback = limit(x, 0.0, 1.0); }
  void setDepth(float x) { depth = limit(x, 0.0, 1.0); }
  // The LFO in Hz, 0.1 ... 16000.
  void setLfoRate(float hz) { lfoRate = limit(hz, 0.1, 16000.0); }
  // Silence in every stage and in the feedback path, the LFO at its start.
  void clear();

  // numFrames frames of `channels` (at most two) interleaved channels from in to out. Each frame
  // moves the LFO on by `steps` samples' worth.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale, uint32_t steps = 1);

  // One first-order all-pass section. Every stage holds the same coefficient, rewritten each step.
  struct Stage {
    float coefficient = 0.0f;
    float state = 0.0f;
  };
  // The history of one channel: the chain's last output, fed back, and the six stages, which
  // the signal runs through from the last in memory to the first.
  struct Channel {
    float feedbackState = 0.0f;
    Stage stages[kNumStages];
  };

  float mixRate = 8000.0f;
  double freqLo = 400.0;
  double freqHi = 1000.0;
  double feedback = double(0.3f);
  double lfoRate = 3.0;
  double depth = double(0.3f);

  // --- state -------------------------------------------------------------------------------------
  Channel channels[2];    // per channel of the signal
  float lfoPhase = 0.0f;  // radians, shared by both channels

 private:
  // The module's own limits, which differ from the declared ranges (a rate of 0 runs at 0.1 Hz).
  static double limit(float x, double lo, double hi) {
    const double v = x;
    if (v > hi) return hi;
    if (v < lo) return lo;
    return v;
  }
};
