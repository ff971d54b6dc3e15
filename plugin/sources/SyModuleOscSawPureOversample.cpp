/*
 * Offers the sawtooth averaged over 16 sub-steps through the shared phase-oscillator ports. Single
 * steps and blocks both advance one kernel by way of common helpers, and reset restarts it along
 * with the base class.
 */
#include "sources/SyModuleOscSawPureOversample.h"

#include "graph/PortNotes.h"

void SyModuleOscSawPureOversample::init() {
  // The port table is shared with other oscillators, so a change to its order fails here instead
  // of misrouting sync.
  static_assert(syPortsAre(kPhaseOscInputs, {{kVolume, "volume"}, {kPitch, "pitch"},
                                             {kPhase, "phase"}, {kSync, "sync"}}));
  declarePhaseOscPorts(kPhaseOscInputs, kSyReadsAsPrepared);
}

void SyModuleOscSawPureOversample::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscSawPureOversample::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kNoInput, kSync}); }

void SyModuleOscSawPureOversample::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kNoInput, kSync});
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "rising sawtooth, each sample the mean of 16 sub-steps",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kPhaseOscInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscSawPureOversample, plexa::methodTable(), plexa::constantTable(), kNotes)
