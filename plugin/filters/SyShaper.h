// What the waveshapers and the ring modulator share on the module side: their one output, and the
// adapter from the ports to a shaper kernel (dsp/ShaperKernel.h), for a frame and for a block.
// None of them keeps state between samples.
#pragma once

#include <cstdint>

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyModule.h"

namespace syshaper {

// Input 0 of every shaper is the signal, "smp"; output 0 is the only output.
enum : uint32_t { kSmp = 0, kOut = 0 };

// The drive input, before the curve.
inline constexpr KRO_PortNote kDriveNote = {
    .meaning = "gain before the curve: more drive, more distortion", .unit = "factor", .outside = syAccepted()};

// name    mode
inline constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};
static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));

// One frame: each channel of `smp` (at most two) through the kernel, driven by the drive input's
// value, into the output's value of the same channel. The output's own channel count is left as
// it is.
template <class Kernel>
void shapeFrame(SyModule& m, const Kernel& kernel, uint32_t driveInput) {
  const SyInput* smp = m.inputs[kSmp];
  SyOutput* out = m.outputs[kOut];
  kernel.processBlock(smp->value, m.inputs[driveInput]->value, 0, out->value, 1, smp->numChannels,
                 syScale(out));
}

// A block straight over the buffers where they line up: `smp` read frame by frame with the
// output's channels, and a drive with a channel (one value a frame or one for the block, as its
// mode says). Otherwise frame by frame.
template <class Kernel>
void shapeBlock(SyModule& m, const Kernel& kernel, uint32_t driveInput, uint32_t numFrames) {
  const SyInput* smp = m.inputs[kSmp];
  const SyInput* drive = m.inputs[driveInput];
  SyOutput* out = m.outputs[kOut];
  if (!sySameFrames(smp, out) || drive->numChannels == 0) {
    m.defaultBlockCompute(numFrames);
    return;
  }
  const uint32_t driveStride = syPerFrame(drive) ? drive->numChannels : 0;
  kernel.processBlock(smp->buffer, drive->buffer, driveStride, out->buffer, numFrames, smp->numChannels,
                 syScale(out));
  syLeaveLastFrame(m, numFrames);
}

}  // namespace syshaper
