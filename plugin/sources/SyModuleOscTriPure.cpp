/*
 * Wraps a triangle kernel as a graph oscillator on the shared phase-oscillator ports. Both compute
 * paths give the same kernel to common helpers, with sync as the one extra input, and reset
 * restarts it after the base class.
 */
#include "sources/SyModuleOscTriPure.h"

#include "graph/PortNotes.h"

void SyModuleOscTriPure::init() {
  // Keeps this class's own enum in step with the shared port table.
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

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "triangle oscillator: -1 at the cycle start, +1 at mid-cycle",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kPhaseOscInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscTriPure, plexa::methodTable(), plexa::constantTable(), kNotes)
