// A three-band equaliser: two cascades of four one-pole lowpass filters split the signal at a low
// and a high corner; the low band is the first cascade, the high band the input less the second,
// the middle what is left, each against the input of three steps ago to line up with the
// cascades' delay. The bands are weighted by three gains and summed.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class EQ3Kernel {
 public:
  static constexpr uint32_t kNumPoles = 4;
  static constexpr uint32_t kHistory = 3;

  void setRate(float rate) { mixRate = rate; }
  // The corners in Hz: the low one limited to 20 ... 1000, the high one to 1100 ... 16000.
  void setFreqLo(float f) { freqLo = limit(f, 20.0f, 1000.0f); }
  void setFreqHi(float f) { freqHi = limit(f, 1100.0f, 16000.0f); }
  void setGainLo(float g) { gainLo = g; }
  void setGainMid(float g) { gainMid = g; }
  void setGainHi(float g) { gainHi = g; }
  // Everything silent.
  void clear();
  // The input history silent; the poles carry on.
  void clearInputHistory();

  // numFrames frames of `channels` (at most two) interleaved channels from in to out.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale);

  // The history of one channel, in double precision.
  struct Channel {
    double lowPoles[kNumPoles] = {};
    double highPoles[kNumPoles] = {};
    double inputHistory[kHistory] = {};  // the input of one, two and three steps ago
  };

  float mixRate = 8000.0f;
  float freqLo = 880.0f;
  float freqHi = 5000.0f;
  double gainLo = 1.0;
  double gainMid = 1.0;
  double gainHi = 1.0;

  // --- state -------------------------------------------------------------------------------------
  Channel channels[2];  // per channel of the signal

 private:
  // The module's own limits on the corner frequencies, which differ from the declared ranges.
  static float limit(float x, float lo, float hi) {
    if (x > hi) return hi;
    if (x < lo) return lo;
    return x;
  }
};
