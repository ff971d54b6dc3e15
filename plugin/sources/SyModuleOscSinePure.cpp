#include "sources/SyModuleOscSinePure.h"

#include "graph/PortNotes.h"

namespace {

// name       mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"volume", SYPORT_MODE_BE, -4.0f, 4.0f, 1.0f, kOscVolume},
    {"pitch", SYPORT_MODE_BE, 5.0f, 2000.0f, 440.0f, kOscPitch},
    {"phase", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {.meaning = "radians added to the phase: 0 .. 1 shifts the sine by up to one radian (not a cycle)", .unit = "radians",
      .outside = syAccepted("2 pi more is the same wave")}},
    {"sync", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f, kOscSync},
};

// Over a run of per-sample frames the sine takes its single steps, through the common block loop
// (its own block compute runs one unwrapped phase instead, which agrees only to rounding).
const FrameRun kFrameRun = {
    SyModuleOscSinePure::framesCanRun,
    [](SyModule* m, uint32_t numFrames) { static_cast<SyModuleOscSinePure*>(m)->runFrames(numFrames); },
};

// What the block compute reads once per block, whatever the mode.
constexpr BlockReads kBlockReads = syBlockReads({SyModuleOscSinePure::kVolume, SyModuleOscSinePure::kPitch,
                                                 SyModuleOscSinePure::kPhase});

}  // namespace

void SyModuleOscSinePure::init() {
  static_assert(syPortsAre(kInputs, {{kVolume, "volume"}, {kPitch, "pitch"}, {kPhase, "phase"},
                                     {kSync, "sync"}}));
  declarePhaseOscPorts(kInputs, kBlockReads);
  frameRun = &kFrameRun;
  blockComputeDefinesBits = true;  // its own block compute defines its blocks
}

void SyModuleOscSinePure::reset() {
  SyModuleOsc::reset();
  kernel.reset();
}

void SyModuleOscSinePure::doCalc(uint32_t steps) { stepPhaseOsc(kernel, steps, {kNoInput, kSync}); }

void SyModuleOscSinePure::doCalcBlock(uint32_t numFrames) {
  // All three are block-rate inputs: their single value is at the start of the buffer.
  kernel.setVolume(inputs[kVolume]->buffer[0]);
  kernel.setFrequency(frequency(inputs[kPitch]->buffer[0]), mixRate);
  kernel.setPhaseOffset(inputs[kPhase]->buffer[0]);
  SyOutput* smp = outputs[kOutSmp];
  kernel.processFreeRunning(smp->buffer, syScale(smp), numFrames);
}

void SyModuleOscSinePure::runFrames(uint32_t numFrames) {
  blockPhaseOsc(kernel, numFrames, {kNoInput, kSync});
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "sine oscillator",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .picture = "period",
     .reads = kBlockReads},
    kInputs, kPhaseOscOutputs);

PLEXA_CLASS_INFO(SyModuleOscSinePure, plexa::methodTable(), plexa::constantTable(), kNotes)
