#include "sources/SyModuleOscPulsePureOversample.h"

void SyModuleOscPulsePureOversample::init() {
  static_assert(syPortsAre(kPulseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kPulseWidth, "pulsewidth"},
                                             {kSync, "sync"}}));
  declarePhaseOscPorts(kPulseOscInputs, kSyReadsAsPrepared);
}

void SyModuleOscPulsePureOversample::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscPulsePureOversample::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kPulseWidth, kSync}); }

void SyModuleOscPulsePureOversample::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kPulseWidth, kSync});
}

PLEXA_CLASS_INFO(SyModuleOscPulsePureOversample, plexa::methodTable(), plexa::constantTable())
