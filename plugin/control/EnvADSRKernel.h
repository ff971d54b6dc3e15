// An attack-decay-sustain-release envelope started and released by a gate.
//
// A gate rising above 0.5 starts the attack from the level the envelope has at that moment (so a
// retrigger does not click), a gate falling below 0.5 starts the release, again from the current
// level; exactly 0.5, and a NaN, keep the gate as it was. Each moving stage takes its whole time
// whatever level it starts from: a stage of T seconds at rate R takes N = T x R frames, and its
// k-th frame (k = 1, 2, ...) has the level
//
//     from + (to - from) x shape(k / N),     shape(p) = (1 - c) p + c (1 - e^(-5p)) / (1 - e^(-5)),
//
// until k >= N, where the level is `to` and the next stage begins with the next frame. c is the
// curve: 0 a straight line, 1 the charge curve of a capacitor over five time constants, scaled to
// end exactly at its target (fast at first, then settling). A stage thus lasts ceil(N) frames, its
// last frame at its target; a time of 0 jumps to the target in the stage's first frame. The
// attack rises to 1, the decay falls to the sustain level (followed as it changes), the sustain
// holds while the gate stays high, and the release falls to 0; the frame in which the release
// reaches 0 carries the end-of-cycle trigger (1, every other frame 0). A call that stands for
// several sample periods moves the stage on by all of them, and changes stage at most once.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class EnvADSRKernel {
 public:
  enum Stage : int32_t { kIdle, kAttack, kDecay, kSustain, kRelease };

  // The longest stage time, in seconds: longer ones (and infinity) are this long.
  static constexpr float kMaxSeconds = 3600.0f;

  // The rate in Hz; one that is not a positive number counts as 8000.
  void init(float rate) {
    setRate(rate);
    reset();
  }
  void setRate(float rate) { this->rate = rate > 0.0f && rate <= 1e9f ? rate : 8000.0f; }
  // Times in seconds, within 0 ... kMaxSeconds (NaN and negative times are 0).
  void setAttack(float s) { attack = seconds(s); }
  void setDecay(float s) { decay = seconds(s); }
  void setRelease(float s) { release = seconds(s); }
  // Levels within 0 ... 1 (NaN is 0).
  void setSustain(float level) { sustain = unit(level); }
  void setCurve(float c) { curve = unit(c); }
  void reset();

  // One frame that stands for `steps` sample periods: the gate's value, the level, and the
  // end-of-cycle trigger in `eoc`.
  float process(float gate, uint32_t steps, float& eoc);
  // numFrames frames of one period each: gate[f * gateStride] in, levels and triggers out, each
  // scaled for its output.
  void process(const float* gate, uint32_t gateStride, float* out, float* eocOut, uint32_t numFrames,
               OutputScale outScale, OutputScale eocScale);

  Stage stage = kIdle;
  bool gateHigh = false;
  float level = 0.0f;     // the level of the last frame
  float from = 0.0f;      // the level the current stage started from
  double elapsed = 0.0;   // sample periods since the current stage started

  float rate = 8000.0f;
  float attack = 0.0f;
  float decay = 0.0f;
  float release = 0.0f;
  float sustain = 1.0f;
  float curve = 0.0f;

 private:
  static float seconds(float s) { return s > 0.0f ? (s < kMaxSeconds ? s : kMaxSeconds) : 0.0f; }
  static float unit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
  void begin(Stage s);
  double shape(double p) const;
};
