#include "sources/SyModuleOscTriPureOversample.h"

void SyModuleOscTriPureOversample::init() {
  static_assert(syPortsAre(kPhaseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kSync, "sync"}}));
  declarePhaseOscPorts(kPhaseOscInputs, kSyReadsAsPrepared);
}

void SyModuleOscTriPureOversample::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscTriPureOversample::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kNoInput, kSync}); }

void SyModuleOscTriPureOversample::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kNoInput, kSync});
}

PLEXA_CLASS_INFO(SyModuleOscTriPureOversample, plexa::methodTable(), plexa::constantTable())
