// The smoothed sample-and-hold's kernel: it glides along a smoothstep from one random value to the
// next, targets and glide durations drawn from the shared random source between limits given in
// either order.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class OscSHIKernel {
 public:
  // The first step after a reset starts a glide from 0, clamped into the limits.
  void reset() {
    t = 1.0f;
    dt = 1.0f;
    prev = 0.0f;
    next = 0.0f;
  }

  // The limits of the targets, and of the glide durations in milliseconds; read when a glide
  // starts, so a running glide finishes with its old end points.
  void setAmplitudeLimits(float a, float b) {
    ampA = a;
    ampB = b;
  }
  void setDurationLimits(float a, float b) {
    durationA = a;
    durationB = b;
  }
  void setMixRate(float rate) { mixRate = rate; }

  // One step standing for `steps` sample periods: the value before output level and offset.
  float process(uint32_t steps);

  // numFrames single steps into out, one value per frame.
  void processBlock(float* out, OutputScale scale, uint32_t numFrames) {
    for (uint32_t k = 0; k < numFrames; ++k) out[k] = scale(process(1));
  }

  // --- current glide -----------------------------------------------------------------------------
  float t = 1.0f;     // position in the glide, 0 ... 1
  float dt = 1.0f;    // increase of t per step
  float prev = 0.0f;  // value at the start of the glide
  float next = 0.0f;  // value at its end

  // --- controls ----------------------------------------------------------------------------------
  float ampA = -1.0f;
  float ampB = 1.0f;
  float durationA = 1.0f;
  float durationB = 100.0f;
  float mixRate = 8000.0f;

 private:
  void startGlide(uint32_t steps);
};
