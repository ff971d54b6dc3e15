/*
 * Drives a band-limited sawtooth kernel from volume, pitch, phase and sync ports. The port table
 * is its own rather than the shared one because pitch has a 10 Hz floor and phase moves the ramp's
 * restart point. Single steps and blocks pass through common helpers to one kernel, whose phase
 * and integrator carry on from call to call until a reset or a sync.
 */
#include "sources/SyModuleOscSawDSFBLIT.h"

#include "graph/PortNotes.h"

namespace {

// The saw's increment never falls below 10 Hz nor rises above half the mix rate.
constexpr KRO_PortNote kSawPitch = {.meaning = kOscPitch.meaning,
                                    .unit = kOscPitch.unit,
                                    .outside = syClamped(10.0, kSyOpen, "and at most half the mix rate")};

// name       mode            min     max      reset
constexpr PortSpec kInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f, kOscVolume},
    {"pitch", SYPORT_MODE_BE, 10.0f, 2000.0f, 440.0f, kSawPitch},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {.meaning = "shifts where in the cycle the ramp restarts, as a fraction of a cycle", .unit = "cycles",
      .outside = syAccepted("a whole cycle more is the same wave")}},
    {"sync", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f, kOscSync},
};

}  // namespace

void SyModuleOscSawDSFBLIT::init() {
  // Pins the enum to the table's order, since the compute calls name the sync port by index alone.
  static_assert(syPortsAre(kInputs, {{kVolume, "volume"}, {kPitch, "pitch"}, {kPhase, "phase"},
                                     {kSync, "sync"}}));
  declarePhaseOscPorts(kInputs, kSyReadsAsPrepared);
}

void SyModuleOscSawDSFBLIT::reset() {
  SyModuleOsc::reset();
  // The integrator goes back to 0 here as well, so a saw starting at phase 0 has to settle again
  // after each reset.
  kernel.reset();
}

// A hard sync restarts the integrator too, so the new ramp starts clean in this very step.
void SyModuleOscSawDSFBLIT::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kNoInput, kSync}); }

void SyModuleOscSawDSFBLIT::doCalcBlock(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kNoInput, kSync});
}

// At a mix rate of 48000 the 1600 samples of settling last about 33 ms, and a pitch input of 30000
// is held at 24000 Hz.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "band-limited sawtooth: no harmonics above half the mix rate; the frequency is "
                "kept within 10 Hz .. half the mix rate. After a reset or a sync restart its leaky "
                "integrator starts from 0 at the cycle start, where the settled wave is at the low end "
                "of its ramp: a fresh saw sits about half its span low (a thump) and settles over about "
                "1600 samples, the integrator's leak. Started half a cycle in (phase input 0.5), where "
                "the settled wave passes 0, it is settled from its first sample (as the host's "
                "instruments start their voices' saws)",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period"},
    kInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscSawDSFBLIT, plexa::methodTable(), plexa::constantTable(), kNotes)
