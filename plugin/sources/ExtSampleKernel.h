// The external sample player's kernel: plays borrowed interleaved stereo frames in a loop, one
// frame per step, whatever the step stands for.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"

class ExtSampleKernel {
 public:
  // Plays `frames` stereo frames from samples (borrowed, not copied) from the first one on.
  void attach(const float* frames, uint32_t numFrames) {
    samples = frames;
    sampleFrames = numFrames;
    playPos = 0;
  }
  // No frames: the output carries the offset alone.
  void detach() { attach(nullptr, 0); }
  // The frames dropped and the position back at 0; the frame count stays, so that the position
  // goes on wrapping where it did.
  void reset() {
    samples = nullptr;
    playPos = 0;
  }

  // One frame into frame[0] (left) and frame[1] (right); the position moves on with or without
  // samples.
  void process(float* frame, OutputScale scale) {
    if (samples != nullptr) {
      frame[0] = scale(samples[2 * playPos]);
      frame[1] = scale(samples[2 * playPos + 1]);
    } else {
      frame[0] = frame[1] = scale(0.0);
    }
    ++playPos;
    if (playPos >= sampleFrames) playPos = 0;
  }

  // numFrames frames into out with `channels` per frame: both, the left one alone, or none (the
  // position still moves). last receives the last frame played, both channels.
  void processBlock(float* out, uint32_t channels, OutputScale scale, uint32_t numFrames,
                    float* last);

  // --- playback ----------------------------------------------------------------------------------
  const float* samples = nullptr;  // interleaved stereo, borrowed; none when detached
  uint32_t sampleFrames = 0;       // stereo frames in samples
  uint32_t playPos = 0;            // the next frame to play
};
