/*
 * Splits a signal between left and right by passing each output channel's index to PanKernel,
 * which chooses that side's gain from it. The kernel is all static functions, so the class keeps
 * nothing between evaluations and has no setup step before rendering. doCalc works on current
 * values, doCalcBlock on buffered frames.
 */
#include "mixing/SyModulePan.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"

namespace {

// name   mode            min    max   reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f,
     {.meaning = "the signal; a stereo one keeps its sides (its left takes the left gain)", .unit = "signal",
      .channelGroup = 1,
      .outside = syAccepted()}, 2},
    {"pan", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f,
     {.meaning = "position: -1 left, 0 centre (each side -3 dB), 1 right; left gain sin((1 - pan) pi/4), "
      "right sin((1 + pan) pi/4)", .unit = "-1 .. 1",
      .outside = syClamped(-1.0, 1.0)}},
};

// name   mode            channels
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"left and right", "signal"}, 2},
};

}  // namespace

void SyModulePan::init() {
  SyModule::init();
  // Keeps the enumerators, which index inputs[] directly, in step with the order of the table
  // rows.
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kPan, "pan"}}));
  static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

// The pan position is channel 0 of its input for both output channels.
void SyModulePan::doCalc(uint32_t) {
  SyOutput* out = outputs[kOut];
  // One position serves both sides, which keeps the squares of the two gains adding up to 1.
  const float pan = inputs[kPan]->value[0];
  // The channel index also selects the side. With a one-channel output only the left gain applies,
  // so pan 0 gives about 0.707 of the signal and pan 1 silence.
  for (uint32_t ch = 0; ch < out->numChannels; ++ch)
    out->value[ch] = syScale(out)(PanKernel::process(syValue(inputs[kSmp], ch), pan, ch));
}

void SyModulePan::doCalcBlock(uint32_t numFrames) {
  // No test for a pan that changes within the block is needed, since the kernel reads a position
  // for each frame.
  if (!syAllPortsHaveChannels(*this)) {
    defaultBlockCompute(numFrames);
    return;
  }
  SyOutput* out = outputs[kOut];
  const uint32_t channels = out->numChannels;
  // Fetched once, as both sides follow the same positions: at 0.5 the gains are about 0.383 left
  // and 0.924 right.
  const SyFrameRead pan = syFrames(inputs[kPan], 0);
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const SyFrameRead smp = syFrames(inputs[kSmp], ch);
    PanKernel::process(smp.p, smp.stride, pan.p, pan.stride, ch, out->buffer + ch, channels, numFrames,
                       syScale(out));
  }
  syLeaveLastFrame(*this, numFrames);
}

int32_t SyModulePan::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModulePan::readStream(KRO_Object* stream) {
  // Null is a failure when reading, though saveStream accepts it.
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "equal-power panner: a mono or stereo signal (stereo from init; a mono one feeds "
                "both sides) between the two channels of its output",
     .flags = KRO_NOTES_SETTINGS_COMPLETE | KRO_NOTES_MEMORYLESS},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModulePan, plexa::methodTable(), plexa::constantTable(), kNotes)
