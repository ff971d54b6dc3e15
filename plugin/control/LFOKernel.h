// A low-frequency oscillator for modulation: sine, triangle, saw up, saw down, square with a
// width, and sample-and-hold, bipolar (-1 .. 1) or unipolar (0 .. 1).
//
// The phase is counted in integers, so that the rate holds exactly over any length of render: a
// frequency f at the mix rate R moves a counter by f x 2^33 per frame, modulo R x 2^33 (both
// whole numbers for a float f of at least 2^-10 Hz, smaller ones are rounded to the nearest
// 2^-33 Hz, and both below 2^53), and the phase in cycles is their quotient. After a reset the
// first frame has phase 0; frame n has exactly frac(n f / R). Sine 2 Hz at 48000 Hz thus starts
// every cycle in frame 24000 k with the value 0, for ever.
//
// Synced to a clock: once two clock edges (rising above 0.5) have come, and where the sync choice
// is not off, a cycle lasts `div / mul` clock periods (the frames between the last two edges, P):
// the phase is frac(mul (e P + s) / (div P)), with e the clock edges since the first one after a
// reset (modulo div) and s the frames since the last edge (or the reset); also integers. The
// first edge after a reset starts a cycle; until it comes, the phase runs from the reset at the
// last period's speed. Before two edges, or with sync off, the LFO runs free at its frequency.
//
// The phase offset (cycles, 0 .. 1) is added to the phase. A reset edge (rising above 0.5)
// restarts the counter at 0 (the phase at the offset). The wave at phase p (after the offset):
//   sine      sin(2 pi p)
//   triangle  4p up to p = 1/4, 2 - 4p up to 3/4, 4p - 4 after (from 0 upwards, as the sine)
//   saw up    2p - 1;   saw down 1 - 2p
//   square    1 while p < width, -1 after
//   sample and hold: a value drawn uniformly in -1 .. 1 where a cycle starts (the first frame,
//             a reset, and each frame whose phase is below the previous frame's), held otherwise
// and unipolar is (wave + 1) / 2. The LFO takes one draw from the shared random source every
// frame, whatever its shape, so that its share of the sequence is the same in every frame; the
// sample-and-hold keeps the draw of the frame where a cycle starts.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class LFOKernel {
 public:
  enum Shape : int32_t { kSine, kTriangle, kSawUp, kSawDown, kSquare, kSampleHold };
  static constexpr int32_t kNumShapes = 6;
  // The sync choices: off, then a cycle in 8, 4, 3, 2 clock periods, one, two, three, four cycles
  // in a period.
  static constexpr int32_t kNumSyncs = 9;

  // The mix rate in Hz; one outside 1 ... 2^20 (or NaN) counts as 8000. A change keeps the phase.
  void init(float mixRate) {
    setRate(mixRate);
    reset();
  }
  void setRate(float mixRate);
  // The frequency in Hz: limited to 0 ... half the mix rate (NaN is 0).
  void setFrequency(float hz);
  // The choices, rounded to the nearest one and limited to the list (NaN is the first).
  void setShape(float s) { shape = choice(s, kNumShapes); }
  void setSync(float s) { sync = choice(s, kNumSyncs); }
  // 0 ... 1 (NaN 0.5 for the width, 0 for the offset); an offset of 1 is 0.
  void setWidth(float w) { width = w == w ? (w > 0.0f ? (w < 1.0f ? w : 1.0f) : 0.0f) : 0.5f; }
  void setPhaseOffset(float cycles) {
    offset = cycles > 0.0f && cycles < 1.0f ? double(cycles) : 0.0;
  }
  // Above 0.5: unipolar; otherwise bipolar.
  void setUnipolar(float u) { unipolar = u > 0.5f; }
  void reset();

  // One frame that stands for `steps` sample periods: the clock's and the reset input's values
  // and this frame's draw (0 ... 32767); the wave before the output's level and offset.
  float process(float clock, float resetIn, int32_t draw, uint32_t steps);
  // numFrames frames of one period each: clock[f * clockStride], resetIn[f * resetStride] and
  // draws[f] in, out[f] out, scaled.
  void process(const float* clock, uint32_t clockStride, const float* resetIn, uint32_t resetStride,
               const int32_t* draws, float* out, uint32_t numFrames, OutputScale scale);

  // The phase the next frame has, in cycles (before the offset): for tests and pictures.
  double phase() const;

  // --- settings ----------------------------------------------------------------------------------
  float rate = 8000.0f;
  float frequency = 0.0f;
  int32_t shape = kSine;
  int32_t sync = 0;
  float width = 0.5f;
  double offset = 0.0;
  bool unipolar = false;

  // --- state -------------------------------------------------------------------------------------
  uint64_t den = 0;      // R x 2^33
  uint64_t step = 0;     // f x 2^33, below den
  uint64_t count = 0;    // the free counter, below den
  // The clock.
  bool clockHigh = false;
  bool resetHigh = false;
  bool firstEdge = true;     // the next clock edge is the first since the reset
  int64_t sinceClock = -1;   // frames since the last clock edge; -1 before one
  int64_t period = -1;       // frames between the last two clock edges; -1 before two
  uint32_t edges = 0;        // clock edges since the first one, modulo the choice's divisor
  uint64_t sinceStart = 0;   // frames since the last clock edge or reset, modulo div x period
  // The sample and hold.
  bool started = false;      // a frame has been computed since the reset
  double lastPhase = 0.0;
  float held = 0.0f;

 private:
  static int32_t choice(float v, int32_t n);
  bool synced() const { return sync != 0 && period > 0; }
  float wave(double p) const;
};
