// An echo: a ring of up to 48000 cells per channel, written at a position that moves 1/speed
// cells a step and read one cell ahead of it (less a time shift), with wet/dry mix, feedback of
// the mixed output, tempo sync through the tick duration, a freeze that loops the memory, and a
// periodic two-tap smoothing of the whole ring ("dampen").
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class DlySimpleKernel {
 public:
  // Cells of the ring per channel, and the two cells after it: this step's input (after freeze)
  // and this step's output before the output scale.
  static constexpr uint32_t kRingSize = 48000;
  static constexpr uint32_t kInputCell = kRingSize;
  static constexpr uint32_t kOutputCell = kRingSize + 1;
  static constexpr uint32_t kBlockSize = kRingSize + 2;
  static constexpr uint32_t kChannels = 2;
  // Steps between two smoothing passes.
  static constexpr int32_t kDampPeriod = 2048;
  // The most cells the position moves in one step, either way.
  static constexpr float kMaxIncrement = 32.0f;

  // The memory is the kernel's one allocation; without it (out of memory) processBlock does nothing.
  DlySimpleKernel();
  ~DlySimpleKernel();
  DlySimpleKernel(const DlySimpleKernel&) = delete;
  DlySimpleKernel& operator=(const DlySimpleKernel&) = delete;
  bool ready() const { return memory != nullptr; }

  void setRate(float rate) { mixRate = rate; }
  // Multiplies millisec under sync; 1 until set: millisec as it is.
  void setTickDuration(float duration) { tickDuration = duration; }
  void setAmount(float x) { amount = x; }
  void setMillisec(float x) { millisec = x; }
  void setFeedback(float x) { feedback = x; }
  void setTimeshift(float x) { timeshift = x; }
  void setSync(float x) { sync = x; }
  void setDampen(float x) { dampen = x; }
  void setFreeze(float x) { freeze = x; }
  void setSpeed(float x) { speed = x; }
  // Silence in the whole memory, the position and the smoothing count at their start.
  void clear();

  // numFrames frames of `channels` (at most two) interleaved channels from in to out. Each frame
  // stands for `steps` samples: the ring's length in cells is the delay's samples over it.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale, uint32_t steps = 1);

  // One frame of the same: the per-sample step.
  void processFrame(const float* in, float* out, uint32_t channels, OutputScale scale,
                    uint32_t steps);

  float mixRate = 8000.0f;
  float tickDuration = 1.0f;
  float amount = 1.0f;
  float millisec = 250.0f;
  float feedback = 0.0f;
  float timeshift = 0.0f;
  float sync = 0.0f;
  float dampen = 0.0f;
  float freeze = 0.0f;
  float speed = 1.0f;

  // --- state -------------------------------------------------------------------------------------
  float position = 0.0f;    // write position in cells, in [0, L); its integer part is written
  float* memory = nullptr;  // kChannels blocks of kBlockSize floats, owned
  int32_t dampCounter = 0;  // steps counted towards the next smoothing pass

 private:
  float* block(uint32_t channel) { return memory + channel * kBlockSize; }
  inline void process(const float* in, float* out, uint32_t numFrames, uint32_t channels,
                      OutputScale scale, uint32_t steps);
  void smooth(float d, int32_t L, uint32_t numChannels);
  // The ring's length in cells for a delay time, and the position's increment for a speed.
  int32_t lengthFor(float ms, uint32_t steps);
  float incrementFor(float s);

  // Each of the two depends on nothing but its arguments (and the mix rate), so it is kept while
  // they hold, compared by their bits: a frame at a time then costs no division for either.
  bool lengthKnown = false;
  float lengthRate = 0.0f;
  float lengthMs = 0.0f;
  uint32_t lengthSteps = 0;
  int32_t length = 1;
  bool incrementKnown = false;
  float incrementSpeed = 0.0f;
  float increment = 0.0f;
};
