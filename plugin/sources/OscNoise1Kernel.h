// The white-noise kernel: one multiplicative congruential generator per channel (seed x 16807, no
// additive term), its state scaled to [-1, 1).
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class OscNoise1Kernel {
 public:
  static constexpr uint32_t kMaxChannels = 2;

  // Seeds the two generators from the shared random source: two draws, channel 0 first.
  void init();

  // Advances the channel's generator; its new state scaled to [-1, 1).
  float next(uint32_t ch) {
    // The product kept to its low 32 bits as a signed integer; unsigned, so the wrap is defined.
    seed[ch] = int32_t(uint32_t(seed[ch]) * kMultiplier);
    return float(double(seed[ch]) * kScale);
  }

  // One frame of `channels` values (at most kMaxChannels), each channel from its own generator.
  void process(float* frame, uint32_t channels, OutputScale scale) {
    for (uint32_t ch = 0; ch < channels; ++ch) frame[ch] = scale(next(ch));
  }

  // numFrames such frames, interleaved.
  void processBlock(float* out, uint32_t channels, OutputScale scale, uint32_t numFrames) {
    for (uint32_t k = 0; k < numFrames; ++k) process(out + k * channels, channels, scale);
  }

  int32_t seed[kMaxChannels] = {0, 0};  // generator state of channel 0 and channel 1

 private:
  static constexpr uint32_t kMultiplier = 16807;
  static constexpr double kScale = 4.656612873077393e-10;  // 2^-31
};
