// A clocked step sequencer of up to kMaxSteps steps, each with a value and a gate switch.
//
// After a reset it waits at step 0. A clock edge (rising above 0.5) starts step 0 while it waits
// and moves to the next step afterwards, from the last step back to step 0; with an internal rate
// r > 0 (steps per second) it starts step 0 at once and moves on every N = R / r frames (R the
// rate in Hz), step k starting in the first frame at or after k x N. Both may drive it together.
// A reset edge (rising above 0.5) goes back to waiting at step 0, which the internal rate leaves
// at once; a reset and a clock edge in the same frame thus start step 0.
//
// Outputs: the step's value, its gate and its index. The gate is high from the step's start for
// gatelen x N frames (gatelen 0 ... 1) if the step's gate switch is on; N is the internal step
// length where the rate is set, otherwise the frames between the last two clock edges (before a
// second edge a gate stays high until the next one). A gatelen of 1 ties gated steps into one
// gate. While waiting, the gate is low and the value is step 0's.
#pragma once

#include <cstdint>

class SeqStepKernel {
 public:
  static constexpr int32_t kMaxSteps = 32;

  struct Frame {
    float value;
    float gate;
    float index;
  };

  void init(float rate) {
    setRate(rate);
    reset();
  }
  void setRate(float rate) { this->rate = rate > 0.0f && rate <= 1e9f ? rate : 8000.0f; }
  // Steps per second of the internal clock: 0 (or NaN, or less) is off; at most one step a frame.
  // A change of either rate moves the clock's origin to the current step's start: the step ends
  // by the new length, counted from where it started.
  void setStepRate(float r) { stepRate = r > 0.0f ? (r < rate ? r : rate) : 0.0f; }
  void setGateLength(float g) { gateLength = g > 0.0f ? (g < 1.0f ? g : 1.0f) : 0.0f; }

  // The settings: 1 ... kMaxSteps steps; a step's value (not a finite number: 0) and gate switch.
  // Indices outside the steps are ignored, and read as 0.
  void setNumSteps(int32_t n) { numSteps = n < 1 ? 1 : (n > kMaxSteps ? kMaxSteps : n); }
  void setStep(int32_t i, float v);
  void setGate(int32_t i, bool on) {
    if (i >= 0 && i < kMaxSteps) gates[i] = on;
  }
  float step(int32_t i) const { return i >= 0 && i < kMaxSteps ? values[i] : 0.0f; }
  bool gate(int32_t i) const { return i >= 0 && i < kMaxSteps && gates[i]; }

  void reset();
  // One frame that stands for `steps` sample periods.
  Frame process(float clock, float resetIn, uint32_t steps);

  // --- settings ----------------------------------------------------------------------------------
  int32_t numSteps = 8;
  float values[kMaxSteps] = {};
  bool gates[kMaxSteps] = {true, true, true, true, true, true, true, true, true, true, true,
                           true, true, true, true, true, true, true, true, true, true, true,
                           true, true, true, true, true, true, true, true, true, true};
  float rate = 8000.0f;
  float stepRate = 0.0f;
  float gateLength = 0.5f;

  // --- state -------------------------------------------------------------------------------------
  // Counted in whole sample periods, so that step k of the internal clock starts in the first
  // frame at or after exactly k x N: frame count c reaches it where c x r >= k x R, both products
  // exact in double (a 32-bit float times a count below 2^29).
  bool waiting = true;       // at step 0, not started
  int32_t position = 0;      // the current step
  uint64_t count = 0;        // sample periods since the internal clock's origin
  uint64_t boundary = 0;     // internal steps since the origin (the current one started at it)
  uint64_t stepStart = 0;    // the count at which the current step started
  int64_t interval = -1;     // sample periods between the last two clock edges; -1 before two
  int64_t sinceEdge = -1;    // sample periods since the last clock edge; -1 before one
  bool clockHigh = false;
  bool resetHigh = false;
  float originRate = 0.0f;   // the rates the origin was taken with: a change moves the origin
  float originStepRate = 0.0f;

 private:
  void start(int32_t step);
};
