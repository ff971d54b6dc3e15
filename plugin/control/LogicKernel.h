// Logic on gates and a comparator, for a patch: one operation, chosen by name, on the inputs a
// and b, giving 0 or 1.
//
// Each input is read as a gate through a comparator with hysteresis: it turns high once it rises
// above threshold + hyst / 2 and low once it falls below threshold - hyst / 2; in between (and
// exactly at an edge, and for a NaN) it keeps what it was, starting low after a reset. So a noisy
// or slowly moving signal switches once, not many times. The operations:
//   and, or, xor   of the gates A and B;   not   of A
//   compare        a against b: high once a - b > hyst / 2, low once a - b < -hyst / 2
//   trigger        1 in the frame where A turns high, 0 otherwise (a gate made a trigger)
// A call that stands for several sample periods is one frame.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class LogicKernel {
 public:
  enum Op : int32_t { kAnd, kOr, kXor, kNot, kCompare, kTrigger };
  static constexpr int32_t kNumOps = 6;

  // The operation, rounded to the nearest and limited to the list (NaN: and).
  void setOp(float v);
  // Any finite number (NaN and infinities: 0.5 for the threshold, 0 for the hysteresis); a
  // negative hysteresis counts as 0.
  void setThreshold(float t) { threshold = t - t == 0.0f ? t : 0.5f; }
  void setHysteresis(float h) { hysteresis = h - h == 0.0f && h > 0.0f ? h : 0.0f; }
  void reset() { gateA = gateB = compared = false; }

  float process(float a, float b);
  // numFrames frames: a[f * aStride], b[f * bStride] in, out[f] out, scaled.
  void process(const float* a, uint32_t aStride, const float* b, uint32_t bStride, float* out, uint32_t numFrames,
               OutputScale scale);

  int32_t op = kAnd;
  float threshold = 0.5f;
  float hysteresis = 0.0f;
  bool gateA = false;
  bool gateB = false;
  bool compared = false;

 private:
  // A comparator: x against the level, with the hysteresis, from the state it had.
  bool compare(bool was, double x, double level) const;
};
