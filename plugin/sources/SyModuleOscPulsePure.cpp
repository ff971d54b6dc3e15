#include "sources/SyModuleOscPulsePure.h"

void SyModuleOscPulsePure::init() {
  static_assert(syPortsAre(kPulseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kPulseWidth, "pulsewidth"},
                                             {kSync, "sync"}}));
  declarePhaseOscPorts(kPulseOscInputs);
}

void SyModuleOscPulsePure::reset() {
  SyModuleOsc::reset();
  phase = 0.0f;
}

void SyModuleOscPulsePure::doCalc(uint32_t steps) {
  const float v = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float w = inputs[kPulseWidth]->value[0];
  const float s = inputs[kSync]->value[0];

  if (syncRestarts(inputs[kSync])) phase = 0.0f;

  float x = float(double(phase) + double(d));
  wrap(x, 1.0f);
  const float y = x < w ? 1.0f : -1.0f;
  writeOutput(kOutSmp, float(double(v) * double(y)));

  const bool wrapped = advance(phase, increment(p), steps, 1.0f);
  writeSyncOutput(wrapped, s);
}

PLEXA_CLASS_INFO(SyModuleOscPulsePure, plexa::methodTable(), plexa::constantTable())
