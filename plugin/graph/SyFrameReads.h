// How the block computes of the modular helpers (envelope, VCA, mixer, panner, sequencer,
// sampler) read their inputs and leave their ports, so that a block gives exactly what the
// frame-by-frame compute (SyModule::defaultBlockCompute) gives.
//
// Their per-frame step reads channel ch of an input where the input has it and channel 0
// otherwise (a mono signal feeds both channels), never a value left over from an earlier frame.
// A block path that reads the buffers with the same rule agrees with it sample for sample.
#pragma once

#include <cstdint>

#include "graph/SyModule.h"

// One channel of an input along a block: frame f is at p[f * stride]. The stride is 0 where the
// block holds one value for all its frames (a block-rate input that is not forced).
struct SyFrameRead {
  const float* p;
  uint32_t stride;
  float operator[](uint32_t f) const { return p[size_t(f) * stride]; }
};

// Whether block evaluation prepares one value per frame for the input.
inline bool syPerFrame(const SyInput* in) {
  return in->mode == SYPORT_MODE_SE || in->enableForceSampleExactMode != 0;
}

// The channel the per-frame step reads for channel ch: ch itself, or 0 on a mono input.
inline uint32_t syChannelOf(const SyInput* in, uint32_t ch) { return ch < in->numChannels ? ch : 0; }

// The value the per-frame step reads for channel ch of an input.
inline float syValue(const SyInput* in, uint32_t ch) { return in->value[syChannelOf(in, ch)]; }

// Channel ch of an input (0 where it is mono) along the block.
inline SyFrameRead syFrames(const SyInput* in, uint32_t ch) {
  const uint32_t c = syChannelOf(in, ch);
  return syPerFrame(in) ? SyFrameRead{in->buffer + c, in->numChannels} : SyFrameRead{in->buffer + c, 0};
}

// Whether every port has a channel: a port without one keeps in `value` whatever it last had,
// which only the frame-by-frame compute reproduces.
inline bool syAllPortsHaveChannels(const SyModule& m) {
  for (uint32_t i = 0; i < m.numInputs; ++i)
    if (m.inputs[i]->numChannels == 0) return false;
  for (uint32_t o = 0; o < m.numOutputs; ++o)
    if (m.outputs[o]->numChannels == 0) return false;
  return true;
}

// Leaves every port's `value` as the frame-by-frame compute leaves it after numFrames frames: the
// inputs' values and the outputs' results of the last frame.
inline void syLeaveLastFrame(SyModule& m, uint32_t numFrames) {
  if (numFrames == 0) return;
  const uint32_t last = numFrames - 1;
  for (uint32_t i = 0; i < m.numInputs; ++i) {
    SyInput* in = m.inputs[i];
    const uint32_t nc = in->numChannels;
    const float* b = in->buffer + (syPerFrame(in) ? size_t(last) * nc : 0);
    for (uint32_t ch = 0; ch < nc; ++ch) in->value[ch] = b[ch];
  }
  for (uint32_t o = 0; o < m.numOutputs; ++o) {
    SyOutput* out = m.outputs[o];
    const uint32_t nc = out->numChannels;
    const float* b = out->buffer + size_t(last) * nc;
    for (uint32_t ch = 0; ch < nc; ++ch) out->value[ch] = b[ch];
  }
}
