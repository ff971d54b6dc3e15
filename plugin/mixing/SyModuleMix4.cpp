/*
 * Mixes four signals into one output, a single sample at a time in doCalc or a whole run of frames
 * in doCalcBlock. Both first copy the level and master inputs into the kernel through setLevels,
 * then run the kernel for each output channel, so levels stored in the kernel by other means are
 * overwritten at the next evaluation. The block path treats the levels as constant over the block
 * and hands over to defaultBlockCompute when they are not.
 */
#include "mixing/SyModuleMix4.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"

namespace {

// name      mode            min    max   reset
constexpr PortSpec kInputs[] = {
    {"smp1",   SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, {.meaning = "signal 1, mono or stereo", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}, 2},
    {"smp2",   SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, {.meaning = "signal 2, mono or stereo", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}, 2},
    {"smp3",   SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, {.meaning = "signal 3, mono or stereo", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}, 2},
    {"smp4",   SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, {.meaning = "signal 4, mono or stereo", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}, 2},
    {"level1", SYPORT_MODE_BE, 0.0f,  2.0f, 1.0f,
     {.meaning = "level of signal 1 (at most 16 either way)", .unit = "factor",
      .outside = syClamped(-16.0, 16.0)}},
    {"level2", SYPORT_MODE_BE, 0.0f,  2.0f, 1.0f, {.meaning = "level of signal 2", .unit = "factor",
      .outside = syClamped(-16.0, 16.0)}},
    {"level3", SYPORT_MODE_BE, 0.0f,  2.0f, 1.0f, {.meaning = "level of signal 3", .unit = "factor",
      .outside = syClamped(-16.0, 16.0)}},
    {"level4", SYPORT_MODE_BE, 0.0f,  2.0f, 1.0f, {.meaning = "level of signal 4", .unit = "factor",
      .outside = syClamped(-16.0, 16.0)}},
    {"master", SYPORT_MODE_BE, 0.0f,  2.0f, 1.0f, {.meaning = "level of the sum", .unit = "factor",
      .outside = syClamped(-16.0, 16.0)}},
};

// name   mode            channels
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the mix, left and right", "signal"}, 2},
};

}  // namespace

void SyModuleMix4::init() {
  SyModule::init();
  // The enumerators index inputs[] directly, so a table row moved without its enumerator stops the
  // build here instead of swapping two ports silently.
  static_assert(syPortsAre(kInputs, {{kSmp1, "smp1"}, {kSmp2, "smp2"}, {kSmp3, "smp3"}, {kSmp4, "smp4"},
                                     {kLevel1, "level1"}, {kLevel2, "level2"}, {kLevel3, "level3"},
                                     {kLevel4, "level4"}, {kMaster, "master"}}));
  static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

// The per-sample path reads value[0], the block path the first buffered frame. The kernel does the
// limiting: a level of 20 is stored as 16, a NaN as 0.
void SyModuleMix4::setLevels(bool fromBuffers) {
  auto at = [&](uint32_t i) { return fromBuffers ? inputs[i]->buffer[0] : inputs[i]->value[0]; };
  // Needs the four level enumerators to stay consecutive and in signal order: i = 3 reads input 4
  // + 3 = 7, kLevel4.
  for (uint32_t i = 0; i < Mix4Kernel::kInputs; ++i) kernel.setLevel(i, at(kLevel1 + i));
  kernel.setMaster(at(kMaster));
}

// The step count goes unused because no signal is carried from one sample to the next.
void SyModuleMix4::doCalc(uint32_t) {
  setLevels(false);
  SyOutput* out = outputs[kOut];
  for (uint32_t ch = 0; ch < out->numChannels; ++ch) {
    const float x[Mix4Kernel::kInputs] = {syValue(inputs[kSmp1], ch), syValue(inputs[kSmp2], ch),
                                          syValue(inputs[kSmp3], ch), syValue(inputs[kSmp4], ch)};
    out->value[ch] = syScale(out)(kernel.process(x));
  }
}

void SyModuleMix4::doCalcBlock(uint32_t numFrames) {
  bool direct = syAllPortsHaveChannels(*this);
  // Levels are read once per block, so one that changes from frame to frame would be frozen at its
  // first value. The range relies on kMaster directly following the levels.
  for (uint32_t i = kLevel1; i <= kMaster; ++i) direct = direct && !syPerFrame(inputs[i]);
  if (!direct) {
    defaultBlockCompute(numFrames);
    return;
  }
  setLevels(true);
  SyOutput* out = outputs[kOut];
  const uint32_t channels = out->numChannels;
  for (uint32_t ch = 0; ch < channels; ++ch) {
    const float* in[Mix4Kernel::kInputs];
    uint32_t stride[Mix4Kernel::kInputs];
    for (uint32_t i = 0; i < Mix4Kernel::kInputs; ++i) {
      const SyFrameRead r = syFrames(inputs[kSmp1 + i], ch);
      in[i] = r.p;
      stride[i] = r.stride;
    }
    // The output buffer is interleaved: with two channels, frame 3 of the right one lands at 1 + 3
    // x 2 = 7.
    kernel.process(in, stride, out->buffer + ch, channels, numFrames, syScale(out));
  }
  syLeaveLastFrame(*this, numFrames);
}

int32_t SyModuleMix4::saveStream(KRO_Object* stream) {
  // A null stream counts as success here, with nothing written, whereas readStream reports failure
  // for it.
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleMix4::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

// The memoryless flag holds as long as the output depends on the current inputs alone; a filter or
// level smoothing kept in the class would make it untrue.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "mixer: four signals, each with its level, and a master level, into one stereo "
                "output; its inputs take stereo from init (a mono signal goes to both channels)",
     .flags = KRO_NOTES_SETTINGS_COMPLETE | KRO_NOTES_MEMORYLESS},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleMix4, plexa::methodTable(), plexa::constantTable(), kNotes)
