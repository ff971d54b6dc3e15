/*
 * Computes one sawtooth sample per step: a sync restart comes first, then the output is read from
 * the phase, and only then does the phase advance, so an increment shows in the next step.
 */
#include "sources/SyModuleOscSawPure.h"

namespace {

// name       mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f},
    {"pitch", SYPORT_MODE_BE, 0.0f, 2000.0f, 440.0f},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f},
    {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f},
};

}  // namespace

void SyModuleOscSawPure::init() {
  static_assert(syPortsAre(kInputs, {{kVolume, "volume"}, {kPitch, "pitch"}, {kPhase, "phase"},
                                     {kSync, "sync"}}));
  declarePhaseOscPorts(kInputs);
}

void SyModuleOscSawPure::reset() {
  SyModuleOsc::reset();
  phase = 0.0;
}

void SyModuleOscSawPure::doCalc(uint32_t steps) {
  const float v = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float s = inputs[kSync]->value[0];

  if (syncRestarts(inputs[kSync])) phase = 0.0;

  // The offset shifts only the reading, not the stored phase: phase 0.75 with offset 0.5 wraps to
  // 0.25 and gives -0.5 times the volume.
  double x = double(d) + phase;
  wrap(x, 1.0);
  writeOutput(kOutSmp, (2.0 * x - 1.0) * double(v));

  const bool wrapped = advance(phase, increment(p), steps, 1.0);
  writeSyncOutput(wrapped, s);
}

PLEXA_CLASS_INFO(SyModuleOscSawPure, plexa::methodTable(), plexa::constantTable())
