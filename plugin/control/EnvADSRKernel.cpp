/*
 * Runs a gate-driven envelope as a small state machine: gate edges and finished stages go through
 * begin, which restarts the elapsed count from the current level, and shape maps the elapsed
 * fraction to progress between the stage's start and target.
 */
#include "control/EnvADSRKernel.h"

#include <cmath>

#include "dsp/ExactMath.h"

namespace {

// e^(-5) and 1 - e^(-5): the charge curve over five time constants, and its end value.
const double kCharge = 1.0 - ExactMath::exp(-5.0);

}  // namespace

void EnvADSRKernel::reset() {
  stage = kIdle;
  gateHigh = false;
  level = 0.0f;
  from = 0.0f;
  elapsed = 0.0;
}

void EnvADSRKernel::begin(Stage s) {
  stage = s;
  from = level;
  elapsed = 0.0;
}

// Halfway, p = 0.5, gives 0.5 with curve 0 and about 0.924 with curve 1.
double EnvADSRKernel::shape(double p) const {
  const double c = curve;
  return (1.0 - c) * p + c * ((1.0 - ExactMath::exp(-5.0 * p)) / kCharge);
}

float EnvADSRKernel::process(float gate, uint32_t steps, float& eoc) {
  eoc = 0.0f;
  if (!gateHigh && gate > 0.5f) {
    gateHigh = true;
    begin(kAttack);
  } else if (gateHigh && gate < 0.5f) {
    gateHigh = false;
    if (stage != kIdle) begin(kRelease);
  }

  if (stage == kIdle) {
    level = 0.0f;
    return level;
  }
  if (stage == kSustain) {
    level = sustain;
    return level;
  }

  float seconds = attack;
  float to = 1.0f;
  Stage next = kDecay;
  if (stage == kDecay) {
    seconds = decay;
    to = sustain;
    next = kSustain;
  } else if (stage == kRelease) {
    seconds = release;
    to = 0.0f;
    next = kIdle;
  }
  elapsed += double(steps);
  const double frames = double(seconds) * double(rate);
  // A zero time makes frames 0 and always lands here, so the division below never sees zero.
  if (elapsed >= frames) {
    level = to;
    if (stage == kRelease) eoc = 1.0f;
    // Comes after level and the trigger are set, because begin copies level and replaces stage;
    // surplus periods are dropped, not carried into the next stage.
    begin(next);
  } else {
    level = float(double(from) + (double(to) - double(from)) * shape(elapsed / frames));
  }
  return level;
}

void EnvADSRKernel::process(const float* gate, uint32_t gateStride, float* out, float* eocOut,
                            uint32_t numFrames, OutputScale outScale, OutputScale eocScale) {
  for (uint32_t f = 0; f < numFrames; ++f) {
    float eoc = 0.0f;
    const float y = process(gate[size_t(f) * gateStride], 1, eoc);
    out[f] = outScale(y);
    eocOut[f] = eocScale(eoc);
  }
}
