#include "sources/SyModuleOscPulsePureOversample.h"

void SyModuleOscPulsePureOversample::init() {
  static_assert(syPortsAre(kPulseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kPulseWidth, "pulsewidth"},
                                             {kSync, "sync"}}));
  declarePhaseOscPorts(kPulseOscInputs);
}

void SyModuleOscPulsePureOversample::reset() {
  SyModuleOsc::reset();
  phase = 0.0f;
}

void SyModuleOscPulsePureOversample::doCalc(uint32_t steps) {
  const float v = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float w = inputs[kPulseWidth]->value[0];
  const float s = inputs[kSync]->value[0];

  if (syncRestarts(inputs[kSync])) phase = 0.0f;

  const double inc = increment(p);
  // The sub-steps span one sample's increment, whatever the step count.
  const double subInc = inc * 0.0625;
  double x = double(phase) + double(d);
  double sum = 0.0;
  for (int j = 0; j < kSubSteps; ++j) {
    wrap(x, 1.0);
    sum += x < double(w) ? 0.0625 : -0.0625;
    x += subInc;
  }
  writeOutput(kOutSmp, sum * double(v));

  const bool wrapped = advance(phase, inc, steps, 1.0f);
  writeSyncOutput(wrapped, s);
}

PLEXA_CLASS_INFO(SyModuleOscPulsePureOversample, plexa::methodTable(), plexa::constantTable())
