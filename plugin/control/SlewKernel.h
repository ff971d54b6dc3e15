// A slew limiter: the output follows the input no faster than the rise and fall times allow,
// each channel on its own. Two responses:
//
//   linear       the output moves by at most 1 per `rise` (upwards) or `fall` (downwards) ms, a
//                straight line to the input: at mix rate R, by 1 / (t R) per frame (t in s)
//   exponential  the output moves by the fraction 1 - e^(-1 / (t R)) of its distance to the
//                input each frame: t is the time constant, 63 % of a step in t, 99 % in 4.6 t;
//                as a glide on a pitch (in Hz or in notes), the same time for any interval
//
// A time of 0 follows the input at once. The state is a double, and the exponential output
// arrives at the input: where a frame's move no longer changes the state, or leaves it within
// 1e-30 of the input, it takes the input's value (which also keeps denormals out). A call that stands for several sample periods moves by all of them. An input
// that is not a finite number leaves the output where it is; after a reset the output starts at
// the first input.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class SlewKernel {
 public:
  static constexpr uint32_t kMaxChannels = 2;
  // The longest time, in ms: longer ones (and infinity) are this long.
  static constexpr float kMaxMs = 3600000.0f;

  // The rate in Hz; one that is not a positive number counts as 8000.
  void init(float rate) {
    setRate(rate);
    reset();
  }
  void setRate(float rate);
  // Times in ms within 0 ... kMaxMs (NaN and negative times are 0).
  void setRise(float ms);
  void setFall(float ms);
  // Above 0.5: exponential; otherwise linear.
  void setExponential(float e);
  void reset();

  // One frame of channel ch that stands for `steps` sample periods, before the output's scale.
  float process(uint32_t ch, float x, uint32_t steps);
  // numFrames frames of channel ch (of one period each): in[f * inStride] in, out[f * outStride]
  // out, scaled.
  void process(uint32_t ch, const float* in, uint32_t inStride, float* out, uint32_t outStride,
               uint32_t numFrames, OutputScale scale);

  float rate = 8000.0f;
  float rise = 0.0f;
  float fall = 0.0f;
  bool exponential = false;
  // What a frame of one period moves by: the linear step, or the exponential fraction, up and
  // down; worked out when a setting changes.
  double up = -1.0;  // below 0: at once
  double down = -1.0;

  double y[kMaxChannels] = {};
  bool started[kMaxChannels] = {};

 private:
  // The move of `steps` periods for a time in ms: a step or fraction; 0 is "at once" (< 0).
  double move(float ms, double steps) const;
  void update();
};
