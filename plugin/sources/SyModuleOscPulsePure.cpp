#include "sources/SyModuleOscPulsePure.h"

void SyModuleOscPulsePure::init() {
  static_assert(syPortsAre(kPulseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kPulseWidth, "pulsewidth"},
                                             {kSync, "sync"}}));
  declarePhaseOscPorts(kPulseOscInputs, kSyReadsAsPrepared);
}

void SyModuleOscPulsePure::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscPulsePure::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kPulseWidth, kSync}); }

void SyModuleOscPulsePure::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kPulseWidth, kSync});
}

PLEXA_CLASS_INFO(SyModuleOscPulsePure, plexa::methodTable(), plexa::constantTable())
