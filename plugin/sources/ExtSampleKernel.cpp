/*
 * Renders a block by repeating the inline single-frame step, which carries the play position from
 * block to block.
 */
#include "sources/ExtSampleKernel.h"

void ExtSampleKernel::processBlock(float* out, uint32_t channels, OutputScale scale,
                                   uint32_t numFrames, float* last) {
  // Starting from last leaves it unchanged when numFrames is 0.
  float frame[2] = {last[0], last[1]};
  for (uint32_t k = 0; k < numFrames; ++k) {
    process(frame, scale);
    // channels must not exceed 2, the size of frame.
    for (uint32_t ch = 0; ch < channels; ++ch) out[k * channels + ch] = frame[ch];
  }
  last[0] = frame[0];
  last[1] = frame[1];
}
