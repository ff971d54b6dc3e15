#include "sources/SyModuleOscTriPure.h"

void SyModuleOscTriPure::init() {
  static_assert(syPortsAre(kPhaseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kSync, "sync"}}));
  declarePhaseOscPorts(kPhaseOscInputs, kSyReadsAsPrepared);
}

void SyModuleOscTriPure::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscTriPure::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kNoInput, kSync}); }

void SyModuleOscTriPure::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kNoInput, kSync});
}

PLEXA_CLASS_INFO(SyModuleOscTriPure, plexa::methodTable(), plexa::constantTable())
