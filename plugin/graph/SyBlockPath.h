// What the modules' own block computes share: the tests that tell whether a kernel can run
// straight over the port buffers, and the values a frame-by-frame compute would leave behind.
//
// The frame-by-frame compute (SyModule::defaultBlockCompute) copies, for every frame, each input's
// samples into its `value`, runs doCalc(1) and copies each output's `value` into its buffer. A
// block path that reads the buffers directly gives the same samples only where every input is
// read the way it assumes, so an adapter checks its inputs with these tests and otherwise falls
// back to the frame-by-frame compute.
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"
#include "graph/SyModule.h"

// Whether block evaluation prepares one value per frame and channel for the input.
inline bool syReadsFrames(const SyInput* in) {
  return in->mode == SYPORT_MODE_SE || in->enableForceSampleExactMode != 0;
}

// Whether the input holds one value for the whole block in its first buffer cell: block-rate and
// with a channel (with none, the frame-by-frame compute would keep the value it had).
inline bool syOneValuePerBlock(const SyInput* in) {
  return !syReadsFrames(in) && in->numChannels > 0;
}

// Whether inputs first ... last of the module all hold one value per block.
bool syOneValuePerBlock(const SyModule& m, uint32_t first, uint32_t last);

// Whether a signal input and the output it is processed into can be walked together: the input
// read frame by frame, both with the same channels, interleaved alike.
inline bool sySameFrames(const SyInput* in, const SyOutput* out) {
  return syReadsFrames(in) && in->numChannels == out->numChannels;
}

// The output's level and offset, for a kernel.
inline OutputScale syScale(const SyOutput* out) { return {double(out->level), double(out->offset)}; }

// Leaves every port's `value` as the frame-by-frame compute would after numFrames frames: the
// inputs' values and the outputs' results of the last frame. Later per-sample evaluations read
// them (an output's value feeds the modules it is wired to, an input's is its smoothing start).
void syKeepLastFrame(SyModule& m, uint32_t numFrames);
