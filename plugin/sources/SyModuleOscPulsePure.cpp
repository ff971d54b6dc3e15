/*
 * Connects a variable-width pulse kernel to the oscillator base class. init declares the shared
 * pulse ports; after that the single-step and block computes both advance the one kernel through
 * common helpers, so they work on the same running state.
 */
#include "sources/SyModuleOscPulsePure.h"

#include "graph/PortNotes.h"

void SyModuleOscPulsePure::init() {
  // Ports are addressed by enum index, so a table in another order must stop the build.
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

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "pulse (square) oscillator with variable width",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kPulseOscInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscPulsePure, plexa::methodTable(), plexa::constantTable(), kNotes)
