// A master clock for a patch: a tempo in beats per minute, a beat output, a multiplied output
// (mul pulses a beat, the odd ones delayed by the swing) and a divided one (one pulse every div
// beats), each a gate high for the first half of its pulse; run and reset.
//
// Time is counted in integers, so that every edge lands on the frame the tempo gives, for ever:
// a beat is L = 60 x R x 2^23 units (R the mix rate), a frame moves by bpm x 2^23 (both whole
// numbers for a float bpm and R), so beat k starts in the first frame c with c x bpm >= k x 60 x
// R, exactly. Within a beat at position u (0 <= u < L), the multiplied output's pulse j covers
// j L / mul <= u < (j + 1) L / mul; the divided output is high in the first half of each cycle
// of div beats. A tempo change keeps the position within the beat and changes its speed.
//
// Run (above 0.5; exactly 0.5 and NaN keep it) lets time move; stopped, the outputs are low and
// the position holds, and running again goes on from it. A reset rise (above 0.5) goes back to
// the start of beat 0, whose first frame is then the frame of the reset. After a reset the clock
// is at the start of beat 0, running or not as run says.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class ClockKernel {
 public:
  static constexpr float kMinBpm = 1.0f;
  static constexpr float kMaxBpm = 1000.0f;
  static constexpr int32_t kMaxMul = 16;
  static constexpr int32_t kMaxDiv = 64;
  static constexpr float kMaxSwing = 0.5f;

  struct Frame {
    float beat;
    float mul;
    float div;
  };

  // The mix rate in Hz; one outside 1 ... 2^20 (or NaN) counts as 8000. A change keeps the
  // position within the beat.
  void init(float rate) {
    setRate(rate);
    reset();
  }
  void setRate(float rate);
  // Limited to kMinBpm ... kMaxBpm (NaN: 120).
  void setBpm(float bpm);
  // Whole numbers 1 ... kMaxMul and 1 ... kMaxDiv, rounded (NaN: 1).
  void setMul(float m) { mul = whole(m, kMaxMul); }
  void setDiv(float d) { div = whole(d, kMaxDiv); }
  // 0 ... kMaxSwing of a pulse (NaN: 0): how late every second multiplied pulse starts.
  void setSwing(float s) { swing = s > 0.0f ? (s < kMaxSwing ? s : kMaxSwing) : 0.0f; }
  void reset();

  // One frame that stands for `steps` sample periods: run's and reset's values; the three gates.
  Frame process(float run, float resetIn, uint32_t steps);
  // numFrames frames of one period: run[f * runStride], resetIn[f * resetStride] in, each output
  // scaled into its array.
  void process(const float* run, uint32_t runStride, const float* resetIn, uint32_t resetStride, float* beatOut,
               float* mulOut, float* divOut, uint32_t numFrames, OutputScale beatScale, OutputScale mulScale,
               OutputScale divScale);

  // --- settings ----------------------------------------------------------------------------------
  float rate = 8000.0f;
  float bpm = 120.0f;
  int32_t mul = 2;
  int32_t div = 4;
  float swing = 0.0f;

  // --- state -------------------------------------------------------------------------------------
  uint64_t beatLength = 0;  // L
  uint64_t speed = 0;       // bpm x 2^23
  uint64_t position = 0;    // within the beat, below L
  uint64_t beats = 0;       // beats since the reset
  bool running = false;
  bool resetHigh = false;

 private:
  static int32_t whole(float v, int32_t most);
};
