/*
 * Wraps the triangle kernel that averages 16 sub-steps per sample, using the shared
 * phase-oscillator ports. One kernel serves both single steps and blocks through common helpers,
 * and is reset after the base class.
 */
#include "sources/SyModuleOscTriPureOversample.h"

#include "graph/PortNotes.h"

void SyModuleOscTriPureOversample::init() {
  // Sync is passed on as an enum index, so that index has to match the shared table's order.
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

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "triangle oscillator, each sample the mean of 16 sub-steps",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kPhaseOscInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscTriPureOversample, plexa::methodTable(), plexa::constantTable(), kNotes)
