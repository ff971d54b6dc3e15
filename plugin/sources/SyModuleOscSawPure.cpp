/*
 * Puts a plain rising sawtooth kernel behind volume, pitch, phase and sync ports. init declares
 * the ports, and both compute paths then hand the same kernel to the shared oscillator helpers, so
 * its phase is common to them.
 */
#include "sources/SyModuleOscSawPure.h"

#include "graph/PortNotes.h"

namespace {

// name       mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f, kOscVolume},
    {"pitch", SYPORT_MODE_BE, 0.0f, 2000.0f, 440.0f, kOscPitch},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f, kOscCyclePhase},
    {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f, kOscSync},
};

}  // namespace

void SyModuleOscSawPure::init() {
  // The build stops if the table and the enum disagree, because sync is looked up by its enum
  // index.
  static_assert(syPortsAre(kInputs, {{kVolume, "volume"}, {kPitch, "pitch"}, {kPhase, "phase"},
                                     {kSync, "sync"}}));
  declarePhaseOscPorts(kInputs, kSyReadsAsPrepared);
}

void SyModuleOscSawPure::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

// A saw has no width to modulate, so kNoInput fills the slot where the pulse oscillators pass
// their pulse width.
void SyModuleOscSawPure::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kNoInput, kSync}); }

void SyModuleOscSawPure::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kNoInput, kSync});
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "rising sawtooth oscillator (not band-limited)",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscSawPure, plexa::methodTable(), plexa::constantTable(), kNotes)
