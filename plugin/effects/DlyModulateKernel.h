// A chorus/flanger delay: a ring of 48000 cells per channel written one cell a step, read by a
// fixed tap L cells behind and by a second tap whose distance a sine LFO sweeps around L, read
// with linear interpolation. Both taps mix into the output, and the feedback blends the fixed-tap
// mix with the output.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class DlyModulateKernel {
 public:
  static constexpr int32_t kRingSize = 48000;
  static constexpr uint32_t kChannels = 2;
  // The LFO's limits in Hz.
  static constexpr double kMinRate = 0.0001;
  static constexpr double kMaxRate = 16000.0;

  // The memory is the kernel's one allocation; without it (out of memory) processBlock does nothing.
  DlyModulateKernel();
  ~DlyModulateKernel();
  DlyModulateKernel(const DlyModulateKernel&) = delete;
  DlyModulateKernel& operator=(const DlyModulateKernel&) = delete;
  bool ready() const { return memory != nullptr; }

  void setRate(float rate) { mixRate = rate; }
  void setAmount(float x) { amount = x; }
  void setMillisec(float x) { millisec = x; }
  void setFeedback(float x) { feedback = x; }
  void setDepth(float x) { depth = x; }
  void setSpeed(float x) { speed = x; }
  void setModAmount(float x) { modAmount = x; }
  void setDlyAmount(float x) { dlyAmount = x; }
  void setModFbkAmount(float x) { modFbkAmount = x; }
  // Silence in the whole memory, the write cell and the LFO at their start.
  void clear();

  // numFrames frames of `channels` (at most two) interleaved channels from in to out. Each frame
  // stands for `steps` samples: the delay in cells and the LFO's move scale with it.
  void processBlock(const float* in, float* out, uint32_t numFrames, uint32_t channels,
               OutputScale scale, uint32_t steps = 1);

  float mixRate = 8000.0f;
  float amount = 1.0f;
  float millisec = 250.0f;
  float feedback = 0.6f;
  float depth = 0.0f;
  float speed = 5.0f;
  float modAmount = 0.0f;
  float dlyAmount = 0.5f;
  float modFbkAmount = 0.0f;

  // --- state -------------------------------------------------------------------------------------
  int32_t writeIndex = 0;   // cell written this step, 0 ... kRingSize - 1
  float lfoPhase = 0.0f;    // radians, below 2 pi
  float* memory = nullptr;  // kChannels blocks of kRingSize floats, owned

 private:
  float* block(uint32_t channel) { return memory + channel * uint32_t(kRingSize); }
};
