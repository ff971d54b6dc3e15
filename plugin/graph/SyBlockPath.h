// What the filters' and effects' own block computes share: the tests that tell whether a kernel
// can run straight over the port buffers, and the output scale it is handed.
//
// The frame-by-frame compute (SyModule::defaultBlockCompute) copies, for every frame, each input's
// samples into its `value`, runs doCalc(1) and copies each output's `value` into its buffer. A
// block path that reads the buffers directly gives the same samples only where every input is
// read the way it assumes, so an adapter checks its inputs with these tests and otherwise falls
// back to the frame-by-frame compute. After a direct block it leaves the ports' values as the
// frame-by-frame compute would, with syLeaveLastFrame (graph/SyFrameReads.h).
#pragma once

#include <cstdint>

#include "dsp/OutputScale.h"
#include "graph/SyFrameReads.h"
#include "graph/SyModule.h"

// Whether the input holds one value for the whole block in its first buffer cell: block-rate and
// with a channel (with none, the frame-by-frame compute would keep the value it had).
inline bool syOneValuePerBlock(const SyInput* in) {
  return !syPerFrame(in) && in->numChannels > 0;
}

// Whether inputs first ... last of the module all hold one value per block.
bool syOneValuePerBlock(const SyModule& m, uint32_t first, uint32_t last);

// Whether a signal input and the output it is processed into can be walked together: the input
// read frame by frame, both with the same channels, interleaved alike.
inline bool sySameFrames(const SyInput* in, const SyOutput* out) {
  return syPerFrame(in) && in->numChannels == out->numChannels;
}

// The output's level and offset, for a kernel.
inline OutputScale syScale(const SyOutput* out) { return {double(out->level), double(out->offset)}; }
