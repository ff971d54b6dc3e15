#include "sources/SyModuleOscTriPureOversample.h"

void SyModuleOscTriPureOversample::init() {
  static_assert(syPortsAre(kPhaseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kSync, "sync"}}));
  declarePhaseOscPorts(kPhaseOscInputs);
}

void SyModuleOscTriPureOversample::reset() {
  SyModuleOsc::reset();
  phase = 0.0;
}

void SyModuleOscTriPureOversample::doCalc(uint32_t steps) {
  const float v = inputs[kVolume]->value[0];
  const float p = inputs[kPitch]->value[0];
  const float d = inputs[kPhase]->value[0];
  const float s = inputs[kSync]->value[0];

  if (syncRestarts(inputs[kSync])) phase = 0.0;

  const double inc = increment(p);
  // The sub-steps span one sample's increment, whatever the step count.
  const double subInc = inc * 0.0625;
  double x = double(d) + phase;
  double sum = 0.0;
  for (int j = 0; j < kSubSteps; ++j) {
    wrap(x, 1.0);
    sum += x < 0.5 ? (4.0 * x - 1.0) / 16.0 : (1.0 - 4.0 * (x - 0.5)) / 16.0;
    x += subInc;
  }
  writeOutput(kOutSmp, sum * double(v));

  const bool wrapped = advance(phase, inc, steps, 1.0);
  writeSyncOutput(wrapped, s);
}

PLEXA_CLASS_INFO(SyModuleOscTriPureOversample, plexa::methodTable(), plexa::constantTable())
