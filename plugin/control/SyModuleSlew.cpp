/*
 * Makes an output follow its input at limited speed, with one kernel that is told which channel it
 * is working on. init declares the ports from the tables, reset gives the kernel the mix rate, and
 * both calc paths load rise, fall and response before processing. doCalc moves each channel on by
 * the given steps; doCalcBlock runs one channel at a time over the whole block, or falls back to
 * defaultBlockCompute if a setting changes within it.
 */
#include "control/SyModuleSlew.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

constexpr KRO_Choice kResponses[] = {{"linear", 0.0f}, {"exponential", 1.0f}, {nullptr, 0.0f}};
// With rise at 100 ms, linear takes 50 ms to climb 0.5 and 200 ms to climb 2; exponential covers
// 63 % of either in 100 ms and 99 % in about 460 ms.
constexpr const char* kResponseRows[] = {
    "linear       at most 1 per rise (or fall) ms: a straight line, longer for a larger step",
    "exponential  the time constant: 63 % of any step in that time, 99 % in 4.6 times it;",
    "             the same time for any interval (a glide on a pitch)",
    nullptr};

// name        mode            min   max       reset
constexpr PortSpec kInputs[] = {
    {"smp",      SYPORT_MODE_SE, -1.0f, 1.0f,   0.0f,
     {.meaning = "the signal to follow (a pitch, a control, audio)", .unit = "value", .channelGroup = 1,
      .outside = syAccepted()}},
    {"rise",     SYPORT_MODE_BE, 0.0f, 10000.0f, 100.0f,
     {.meaning = "how slowly the output rises (0: at once); see response", .unit = "ms",
      .outside = syClamped(0.0, 3600000.0)}},
    {"fall",     SYPORT_MODE_BE, 0.0f, 10000.0f, 100.0f,
     {.meaning = "how slowly the output falls (0: at once); see response", .unit = "ms",
      .outside = syClamped(0.0, 3600000.0)}},
    {"response", SYPORT_MODE_BE, 0.0f, 1.0f,     0.0f,
     {.meaning = "what rise and fall mean", .unit = "choice", .choices = kResponses, .rows = kResponseRows,
      .outside = syAccepted()}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE,
     {.meaning = "the slewed signal; after a reset it starts at the first input", .unit = "value", .channelGroup = 1}},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<SlewKernel> kParameters[] = {
    {SyModuleSlew::kRise, &SlewKernel::setRise},
    {SyModuleSlew::kFall, &SlewKernel::setFall},
    {SyModuleSlew::kResponse, &SlewKernel::setExponential},
};

}  // namespace

void SyModuleSlew::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kRise, "rise"}, {kFall, "fall"}, {kResponse, "response"}}));
  static_assert(syPortsAre(kOutputs, {{kOut, "smp"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleSlew::reset() {
  SyModule::reset();
  // Besides passing on the mix rate, this makes the slew begin afresh: the output starts at the
  // next input instead of gliding there from the old value.
  kernel.init(mixRate);
}

void SyModuleSlew::doCalc(uint32_t steps) {
  sySetParameters<kParameters>(*this, kernel, false);
  const SyInput* smp = inputs[kSmp];
  SyOutput* out = outputs[kOut];
  // The second bound keeps the channel number within what the kernel has room for, whatever the
  // output's channel count.
  for (uint32_t ch = 0; ch < out->numChannels && ch < SlewKernel::kMaxChannels; ++ch)
    out->value[ch] = syScale(out)(kernel.process(ch, syValue(smp, ch), steps));
}

void SyModuleSlew::doCalcBlock(uint32_t numFrames) {
  SyOutput* out = outputs[kOut];
  // Unlike a path that writes one value per frame, this one needs no mono output, because the
  // kernel is given a stride for the output.
  if (!syAllPortsHaveChannels(*this) || !syParametersOnePerBlock<kParameters>(*this)) {
    defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<kParameters>(*this, kernel, true);
  const uint32_t channels = out->numChannels;
  for (uint32_t ch = 0; ch < channels && ch < SlewKernel::kMaxChannels; ++ch) {
    const SyFrameRead smp = syFrames(inputs[kSmp], ch);
    // Channels are interleaved in the buffer: with 2 channels, frame 3 of channel 1 is at buffer[1
    // + 3 x 2], buffer[7]. The stride is therefore the output's full channel count, even if the
    // loop stops earlier.
    kernel.process(ch, smp.p, smp.stride, out->buffer + ch, channels, numFrames, syScale(out));
  }
  syLeaveLastFrame(*this, numFrames);
}

int32_t SyModuleSlew::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleSlew::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

// The notes come from the same tables that init declares, so the two cannot drift apart.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "slew limiter and glide: the output follows smp no faster than rise and fall allow, "
                "linearly or exponentially; set smp and the output to 2 channels for stereo",
     .flags = KRO_NOTES_SETTINGS_COMPLETE},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleSlew, plexa::methodTable(), plexa::constantTable(), kNotes)
