// What the waveshapers and the ring modulator share: their one output, the limit to [-1, 1], and
// the frame of every step, which shapes each channel of the `smp` input on its own and writes the
// shaped value through the output's level and offset. None of them keeps state between samples.
#pragma once

#include <cstdint>

#include "dsp/Numeric.h"
#include "graph/SyModule.h"

namespace syshaper {

// Input 0 of every shaper is the signal, "smp"; output 0 is the only output.
enum : uint32_t { kSmp = 0, kOut = 0 };

// name    mode
inline constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE},
};
static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));

// The limit to [-1, 1]; a NaN passes unchanged.
inline double clampUnit(double x) { return kroClamp(x, -1.0, 1.0); }

// For each channel ch of `smp` (at most two): y = shape(x, ch) with x = smp value[ch] x drive in
// double, and output value[ch] = y x level + offset, rounded once. The output's own channel count
// is left as it is.
template <class Shape>
inline void shapeChannels(SyModule& m, double drive, Shape shape) {
  const SyInput* smp = m.inputs[kSmp];
  SyOutput* out = m.outputs[kOut];
  const double level = out->level;
  const double offset = out->offset;
  for (uint32_t ch = 0; ch < smp->numChannels; ++ch) {
    const double x = double(smp->value[ch]) * drive;
    out->value[ch] = float(shape(x, ch) * level + offset);
  }
}

}  // namespace syshaper
