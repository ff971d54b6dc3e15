// The module side of a module built on one kernel that processes one signal (the filters, the
// equaliser, the phaser, the delays), as filters/SyShaper.h is for the shapers: input 0 is the
// signal "smp", output 0 the result, and the other inputs are parameters that the kernel takes
// through its setters, in the order of the module's parameter table (graph/SyParameters.h):
//
//   constexpr SyParameter<FltMoog1Kernel> kParameters[] = {
//       {SyModuleFltMoog1::kType, &FltMoog1Kernel::setType}, ...};
//
// For a frame the kernel is set from the inputs' values and runs once over the signal's value.
// For a block it runs over the buffers where they line up (and a kernel with memory of its own has
// it), set once from the parameters' first cells; otherwise the block goes frame by frame.
#pragma once

#include <cstdint>

#include "graph/SyBlockPath.h"
#include "graph/SyModule.h"
#include "graph/SyParameters.h"

namespace sykernel {

enum : uint32_t { kSmp = 0, kOut = 0 };

// When a block goes straight over the buffers.
enum class Block {
  // The signal read frame by frame with the output's channels, and every parameter one value for
  // the block.
  kLinedUp,
  // The signal with the output's channels, however it is read; the parameters read from their
  // first cells whatever their mode (a class that says so in its BlockReads).
  kChannelsAlike,
};

// Whether the block of a kLinedUp module can go straight over the buffers.
template <const auto& Params>
bool linedUp(const SyModule& m) {
  return sySameFrames(m.inputs[kSmp], m.outputs[kOut]) && syParametersOnePerBlock<Params>(m);
}

// One frame. A kernel that keeps time of its own (the phaser's LFO, a delay's modulation) is
// moved on by the frame's steps.
template <const auto& Params, class Kernel>
void computeFrame(SyModule& m, Kernel& kernel, uint32_t steps) {
  sySetParameters<Params>(m, kernel, false);
  const SyInput* smp = m.inputs[kSmp];
  SyOutput* out = m.outputs[kOut];
  if constexpr (requires { kernel.processBlock(smp->value, out->value, 1, 1, syScale(out), steps); })
    kernel.processBlock(smp->value, out->value, 1, smp->numChannels, syScale(out), steps);
  else
    kernel.processBlock(smp->value, out->value, 1, smp->numChannels, syScale(out));
}

// A block: straight over the buffers where `when` allows it, otherwise frame by frame.
template <const auto& Params, class Kernel>
void computeBlock(SyModule& m, Kernel& kernel, uint32_t numFrames, Block when = Block::kLinedUp) {
  const SyInput* smp = m.inputs[kSmp];
  SyOutput* out = m.outputs[kOut];
  bool straight = when == Block::kLinedUp ? linedUp<Params>(m) : smp->numChannels == out->numChannels;
  // A kernel whose memory could not be allocated (a delay's) takes the frame-by-frame way.
  if constexpr (requires { kernel.ready(); }) straight = straight && kernel.ready();
  if (!straight) {
    m.defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<Params>(m, kernel, true);
  kernel.processBlock(smp->buffer, out->buffer, numFrames, smp->numChannels, syScale(out));
  syLeaveLastFrame(m, numFrames);
}

}  // namespace sykernel
