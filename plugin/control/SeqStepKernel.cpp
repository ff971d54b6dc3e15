#include "control/SeqStepKernel.h"

#include <cmath>

void SeqStepKernel::setStep(int32_t i, float v) {
  if (i >= 0 && i < kMaxSteps) values[i] = std::isfinite(v) ? v : 0.0f;
}

void SeqStepKernel::reset() {
  waiting = true;
  position = 0;
  count = boundary = stepStart = 0;
  interval = sinceEdge = -1;
  clockHigh = resetHigh = false;
  originRate = rate;
  originStepRate = stepRate;
}

void SeqStepKernel::start(int32_t step) {
  waiting = false;
  position = step;
  count = boundary = stepStart = 0;
  originRate = rate;
  originStepRate = stepRate;
}

SeqStepKernel::Frame SeqStepKernel::process(float clock, float resetIn, uint32_t steps) {
  // Time first: the periods since the origin and since the last clock edge.
  if (!waiting) count += steps;
  if (sinceEdge >= 0) sinceEdge += steps;
  if (!waiting && (rate != originRate || stepRate != originStepRate)) {
    count -= stepStart;
    boundary = stepStart = 0;
    originRate = rate;
    originStepRate = stepRate;
  }

  // Edges: a value above 0.5 is high, below 0.5 low; exactly 0.5, and a NaN, keep the state.
  bool resetEdge = false, clockEdge = false;
  if (!resetHigh && resetIn > 0.5f) resetHigh = resetEdge = true;
  else if (resetHigh && resetIn < 0.5f) resetHigh = false;
  if (!clockHigh && clock > 0.5f) clockHigh = clockEdge = true;
  else if (clockHigh && clock < 0.5f) clockHigh = false;

  if (resetEdge) {
    waiting = true;
    position = 0;
  }
  const int32_t next = waiting ? 0 : (position + 1 < numSteps ? position + 1 : 0);
  const double r = stepRate, R = rate;
  if (clockEdge) {
    if (sinceEdge >= 0) interval = sinceEdge;
    sinceEdge = 0;
    start(next);
  } else if (r > 0.0) {
    if (waiting) {
      start(0);
    } else if (double(count) * r >= double(boundary + 1) * R) {
      // One step a call: a call that spans several moves one and drops the others.
      const uint64_t reached = uint64_t(double(count) * r / R);
      position = next;
      boundary = reached > boundary + 1 ? reached : boundary + 1;
      stepStart = count;
    }
  }

  bool gateOn = !waiting && gates[position] && gateLength > 0.0f;
  if (gateOn) {
    const double g = gateLength;
    if (r > 0.0) gateOn = double(count) * r < (double(boundary) + g) * R;
    else if (interval >= 0) gateOn = double(count - stepStart) < g * double(interval);
  }
  return Frame{values[position], gateOn ? 1.0f : 0.0f, float(position)};
}
