// A triggered player of interleaved stereo frames (a float array's elements, borrowed).
//
// A trigger edge (rising above 0.5) starts playback at the start frame S = floor(start x F) (F the
// array's frames, start and end fractions 0 ... 1 of it); each frame plays position p and then
// moves it by `speed` frames (1: the array's own rate; limited to 0 ... kMaxSpeed). Between two
// frames the value is interpolated linearly: with i = floor(p), t = p - i,
//
//     y = s[i] + (s[j] - s[i]) x t,
//
// where j = i + 1, or in a loop the loop's start S where i + 1 reaches its end E = floor(end x F),
// and never past the array's last frame. One-shot playback stops once p reaches E (the output is
// 0 from the next frame on); a loop goes back by E - S whenever p reaches E. A new trigger
// restarts from S at once. An empty range (E <= S) plays nothing.
//
// The position is reported as p / F, 0 while nothing plays.
#pragma once

#include <cstdint>

class SamplerKernel {
 public:
  static constexpr float kMaxSpeed = 16.0f;

  struct Frame {
    float left;
    float right;
    float position;
  };

  // frames stereo frames at samples; none when samples is null or frames is 0.
  void setSamples(const float* samples, uint32_t frames);
  void setLoop(bool on) { loop = on; }
  void setSpeed(float s) { speed = s > 0.0f ? (s < kMaxSpeed ? s : kMaxSpeed) : 0.0f; }
  // Fractions of the array, limited to 0 ... 1 (a NaN start is 0, a NaN end is 1).
  void setStart(float x) { start = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
  void setEnd(float x) { end = x < 1.0f ? (x > 0.0f ? x : 0.0f) : 1.0f; }
  void reset() {
    playing = false;
    position = 0.0;
    triggerHigh = false;
  }

  // One frame that stands for `steps` sample periods.
  Frame process(float trigger, uint32_t steps);

  const float* samples = nullptr;
  uint32_t frames = 0;
  bool loop = false;
  float speed = 1.0f;
  float start = 0.0f;
  float end = 1.0f;

  bool playing = false;
  double position = 0.0;  // in frames
  bool triggerHigh = false;

 private:
  uint32_t frameAt(float fraction) const;
};
