#include "sources/SyModuleOscSinePure.h"

#include <cmath>

namespace {

// name       mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f},
    {"pitch", SYPORT_MODE_BE, 5.0f, 2000.0f, 440.0f},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
    {"sync", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
};

}  // namespace

void SyModuleOscSinePure::init() {
  static_assert(syPortsAre(kInputs, {{kVolume, "volume"}, {kPitch, "pitch"}, {kPhase, "phase"},
                                     {kSync, "sync"}}));
  declarePhaseOscPorts(kInputs);
}

void SyModuleOscSinePure::reset() {
  SyModuleOsc::reset();
  phase = 0.0;
}

void SyModuleOscSinePure::doCalc(uint32_t steps) {
  const float v = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float s = inputs[kSync]->value[0];

  if (syncRestarts(inputs[kSync])) phase = 0.0;

  // The phase input is added unscaled to radians: its 0 ... 1 shifts by up to one radian.
  const float y = float(std::sin(phase + double(d)) * double(v));
  writeOutput(kOutSmp, y);

  const bool wrapped = advance(phase, increment(p) * kTwoPi, steps, kTwoPi);
  writeSyncOutput(wrapped, s);
}

void SyModuleOscSinePure::doCalcBlock(uint32_t numFrames) {
  // All three are block-rate inputs: their single value is at the start of the buffer.
  const double v = inputs[kVolume]->buffer[0];
  const float p = inputs[kPitch]->buffer[0];
  const double d = inputs[kPhase]->buffer[0];
  const double inc = increment(p) * kTwoPi;
  const SyOutput* smp = outputs[kOutSmp];
  const double level = smp->level;
  const double offset = smp->offset;
  float* out = smp->buffer;

  double x = d + phase;
  for (uint32_t k = 0; k < numFrames; ++k) {
    const float y = float(std::sin(x) * v);
    out[k] = float(double(y) * level + offset);
    x += inc;
  }
  phase = x - d;
  wrapState(phase, kTwoPi);
}

PLEXA_CLASS_INFO(SyModuleOscSinePure, plexa::methodTable(), plexa::constantTable())
