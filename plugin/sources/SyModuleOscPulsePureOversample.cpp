/*
 * Runs the pulse kernel that averages 16 sub-steps per sample behind the same five ports as the
 * plain pulse. Single steps and blocks go through shared helpers onto one kernel, which reset
 * returns to its start together with the base class.
 */
#include "sources/SyModuleOscPulsePureOversample.h"

#include "graph/PortNotes.h"

void SyModuleOscPulsePureOversample::init() {
  // The enum here is separate from the shared table, so this check keeps the indices passed for
  // width and sync on the right ports.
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

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "pulse oscillator, each sample the mean of 16 sub-steps (less aliasing)",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kPulseOscInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscPulsePureOversample, plexa::methodTable(), plexa::constantTable(),
                 kNotes)
