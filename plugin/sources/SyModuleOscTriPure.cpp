#include "sources/SyModuleOscTriPure.h"

void SyModuleOscTriPure::init() {
  static_assert(syPortsAre(kPhaseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kSync, "sync"}}));
  declarePhaseOscPorts(kPhaseOscInputs);
}

void SyModuleOscTriPure::reset() {
  SyModuleOsc::reset();
  phase = 0.0;
}

void SyModuleOscTriPure::doCalc(uint32_t steps) {
  const float v = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float s = inputs[kSync]->value[0];

  if (syncRestarts(inputs[kSync])) phase = 0.0;

  float x = float(double(d) + double(float(phase)));
  wrap(x, 1.0f);
  const float y = x < 0.5f ? float(4.0 * double(x) - 1.0) : float(1.0 - 4.0 * (double(x) - 0.5));
  writeOutput(kOutSmp, float(double(v) * double(y)));

  const bool wrapped = advance(phase, increment(p), steps, 1.0);
  writeSyncOutput(wrapped, s);
}

PLEXA_CLASS_INFO(SyModuleOscTriPure, plexa::methodTable(), plexa::constantTable())
