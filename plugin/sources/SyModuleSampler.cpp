/*
 * Plays a borrowed array of stereo frames from a trigger and reports the position. A script
 * attaches the array with setSamples; each compute call then loads speed, start and end into the
 * kernel before stepping it with the trigger. The block path does this once and loops over the
 * frames, or falls back to frame-by-frame compute when the ports do not suit it. Only the loop
 * switch is saved in a stream.
 */
#include "sources/SyModuleSampler.h"

#include "abi/KRO_Helpers.h"
#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

constexpr KRO_Setting kSettings[] = {{"Loop", 0}};

// name       mode            min   max   reset
constexpr PortSpec kInputs[] = {
    {"trigger", SYPORT_MODE_SE, 0.0f, 1.0f, 0.0f,
     {.meaning = "a rise above 0.5 (re)starts playback at start", .unit = "trigger",
      .outside = syAccepted()}},
    {"speed",   SYPORT_MODE_BE, 0.0f, 4.0f, 1.0f,
     {.meaning = "frames of the array per frame: 1 its own rate, 0.5 an octave down (at most 16)", .unit = "factor",
      .outside = syClamped(0.0, 16.0)}},
    {"start",   SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {.meaning = "where playback (and the loop) starts, as a fraction of the array", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"end",     SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "where a one-shot stops and a loop turns back, as a fraction of the array", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

// name   mode            channels
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, {"the sample, left and right", "signal"}, 2},
    {"pos", SYPORT_MODE_SE,
     {"the position as a fraction of the array, 0 while nothing plays", "0 .. 1"}},
};

// The kernel's settings, from these inputs in this order.
constexpr SyParameter<SamplerKernel> kParameters[] = {
    {SyModuleSampler::kSpeed, &SamplerKernel::setSpeed},
    {SyModuleSampler::kStart, &SamplerKernel::setStart},
    {SyModuleSampler::kEnd, &SamplerKernel::setEnd},
};

}  // namespace

void SyModuleSampler::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kTrigger, "trigger"}, {kSpeed, "speed"}, {kStart, "start"}, {kEnd, "end"}}));
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}, {kOutPos, "pos"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleSampler::reset() {
  SyModule::reset();
  kernel.reset();
}

void SyModuleSampler::setSamples(KRO_Object* array) {
  // Detaching first means that both early returns below leave the kernel without frames, instead
  // of still pointing at the previous array.
  kernel.setSamples(nullptr, 0);
  if (!kroIsA(array, KRO_CLASS_FLOATARRAY)) return;
  const auto* fa = static_cast<const KRO_FloatArray*>(array);
  if (fa->elements == nullptr) return;
  // Two floats make one stereo frame, so 7 elements give 3 frames and the last float is unused; a
  // single element gives 0 frames.
  kernel.setSamples(fa->elements, fa->numElements / 2);
}

// The stereo output takes the frame's two channels (a mono one the left); the position output
// takes the position on every channel it has.
void SyModuleSampler::doCalc(uint32_t steps) {
  // The settings go in before process, so a trigger in this step already starts from the current
  // start, end and speed.
  sySetParameters<kParameters>(*this, kernel, false);
  const SamplerKernel::Frame y = kernel.process(inputs[kTrigger]->value[0], steps);
  SyOutput* smp = outputs[kOutSmp];
  SyOutput* pos = outputs[kOutPos];
  const float lr[2] = {y.left, y.right};
  for (uint32_t ch = 0; ch < smp->numChannels; ++ch) smp->value[ch] = syScale(smp)(lr[ch]);
  for (uint32_t ch = 0; ch < pos->numChannels; ++ch) pos->value[ch] = syScale(pos)(y.position);
}

void SyModuleSampler::doCalcBlock(uint32_t numFrames) {
  SyOutput* smp = outputs[kOutSmp];
  SyOutput* pos = outputs[kOutPos];
  // The loop below writes smp as interleaved pairs and pos as single floats, so any other channel
  // count has to take the fallback.
  bool direct = syAllPortsHaveChannels(*this) && smp->numChannels == 2 && pos->numChannels == 1;
  // Speed, start and end are set once for the whole block, so none of them may vary per frame. The
  // trigger is left out of the check because the loop reads it for every frame. The range relies
  // on the enum keeping these three together.
  for (uint32_t i = kSpeed; i <= kEnd; ++i) direct = direct && !syPerFrame(inputs[i]);
  if (!direct) {
    defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<kParameters>(*this, kernel, true);
  const SyFrameRead trigger = syFrames(inputs[kTrigger], 0);
  const OutputScale smpScale = syScale(smp), posScale = syScale(pos);
  for (uint32_t f = 0; f < numFrames; ++f) {
    const SamplerKernel::Frame y = kernel.process(trigger[f], 1);
    // Frame 3 lands in slots 6 and 7. The index is widened to size_t before it is doubled, so the
    // product is not computed in 32 bits.
    smp->buffer[2 * size_t(f)] = smpScale(y.left);
    smp->buffer[2 * size_t(f) + 1] = smpScale(y.right);
    pos->buffer[f] = posScale(y.position);
  }
  syLeaveLastFrame(*this, numFrames);
}

// The field order is the format: a 16-bit version, then the 8-bit loop switch, which readStream
// takes back in the same order. A null stream still returns 1 here, whereas readStream returns 0
// for it.
int32_t SyModuleSampler::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  stream->kroStreamWriteI8(uint8_t(getLoop()));
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleSampler::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  if (stream->kroStreamReadI16() < 1) return 0;
  // setLoop treats any nonzero byte as on. A refused record returns before this line and leaves
  // the loop switch as it was.
  setLoop(stream->kroStreamReadI8());
  return 1;
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "sample player: plays a float array of stereo frames (setSamples, as "
                "plexa.loadsamples reads them) from a trigger, once or in a loop (setLoop(1)), "
                "interpolating between frames",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .settings = kSettings},
    kInputs, kOutputs);

// Scripts find these methods by the quoted names, so changing a string breaks the scripts that
// call it.
PLEXA_CLASS_INFO(SyModuleSampler,
                 plexa::methodTable(plexa::method<&SyModuleSampler::setSamples>("setSamples"),
                                    plexa::method<&SyModuleSampler::setLoop>("setLoop"),
                                    plexa::method<&SyModuleSampler::getLoop>("getLoop")),
                 plexa::constantTable(),
                 kNotes)
