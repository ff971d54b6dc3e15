/*
 * Multiplies a signal by a gain and a control, per sample in doCalc or per block in doCalcBlock.
 * Either path loads the gain input into the kernel before processing, while the control goes in
 * with each sample. The response chosen by setLinear also lives in the kernel; it is the one
 * setting that outlasts an evaluation, and so the one the record stores.
 */
#include "mixing/SyModuleVCA.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"

namespace {

// The default has to agree with the initial value of VCAKernel's linear field.
constexpr KRO_Setting kSettings[] = {{"Linear", 1}};

// name    mode            min    max   reset
constexpr PortSpec kInputs[] = {
    {"smp",  SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, {.meaning = "the signal", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}, 2},
    {"cv",   SYPORT_MODE_SE, 0.0f,  1.0f, 1.0f,
     {.meaning = "the control, limited to 0 .. 1: with setLinear(1) a factor, with setLinear(0) -60 dB at 0+ "
      "up to 0 dB at 1 (0 is silent)", .unit = "0 .. 1", .channelGroup = 1,
      .outside = syClamped(0.0, 1.0)}},
    {"gain", SYPORT_MODE_BE, 0.0f,  2.0f, 1.0f,
     {.meaning = "a fixed factor on top (at most 16 either way)", .unit = "factor",
      .outside = syClamped(-16.0, 16.0)}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut, 2},
};

}  // namespace

void SyModuleVCA::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kCv, "cv"}, {kGain, "gain"}}));
  static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleVCA::doCalc(uint32_t) {
  const SyInput* smp = inputs[kSmp];
  const SyInput* cv = inputs[kCv];
  SyOutput* out = outputs[kOut];
  // Reloaded on every call, so the input always decides the gain; the kernel limits it to 16
  // either way and takes a NaN as 0.
  kernel.setGain(inputs[kGain]->value[0]);
  // With the exponential response, a control of 0.5 gives 10^(3 x -0.5), about 0.032 or -30 dB.
  for (uint32_t ch = 0; ch < out->numChannels; ++ch)
    out->value[ch] = syScale(out)(kernel.process(syValue(smp, ch), syValue(cv, ch)));
}

void SyModuleVCA::doCalcBlock(uint32_t numFrames) {
  const SyInput* gain = inputs[kGain];
  SyOutput* out = outputs[kOut];
  // Only the gain must hold still over the block, because the kernel takes a single value of it;
  // the control may vary by frame.
  if (!syAllPortsHaveChannels(*this) || syPerFrame(gain)) {
    defaultBlockCompute(numFrames);
    return;
  }
  // Valid only after the check above, when the first frame's gain stands for the whole block.
  kernel.setGain(gain->buffer[0]);
  const uint32_t channels = out->numChannels;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const SyFrameRead smp = syFrames(inputs[kSmp], ch);
    const SyFrameRead cv = syFrames(inputs[kCv], ch);
    kernel.process(smp.p, smp.stride, cv.p, cv.stride, out->buffer + ch, channels, numFrames, syScale(out));
  }
  syLeaveLastFrame(*this, numFrames);
}

int32_t SyModuleVCA::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  // getLinear returns just 0 or 1, so the byte loses nothing. The order must match readStream:
  // version first, then response.
  stream->kroStreamWriteI8(uint8_t(getLinear()));
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleVCA::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  // Returning before setLinear leaves the current response as it was when a record is refused.
  if (stream->kroStreamReadI16() < 1) return 0;
  // Any non-zero byte selects the linear response.
  setLinear(stream->kroStreamReadI8());
  return 1;
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "amplifier: smp x gain x cv; stereo from init (smp and the output 2 channels), a "
                "mono smp feeds both",
     .flags = KRO_NOTES_SETTINGS_COMPLETE | KRO_NOTES_MEMORYLESS,
     .settings = kSettings},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleVCA,
                 plexa::methodTable(plexa::method<&SyModuleVCA::setLinear>("setLinear"),
                                    plexa::method<&SyModuleVCA::getLinear>("getLinear")),
                 plexa::constantTable(),
                 kNotes)
