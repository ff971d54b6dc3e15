/*
 * Puts a ClockKernel behind a module's ports. The tables describe the ports and tie four of the
 * inputs to kernel setters; init() declares the ports and reset() hands the kernel the mix rate.
 * After that, doCalc() works out one frame and doCalcBlock() a whole block, both on the same
 * kernel, so the beat position carries over from one to the other. In both, the settings go in
 * before the kernel runs.
 */
#include "control/SyModuleClock.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

// name      mode            min   max      reset
constexpr PortSpec kInputs[] = {
    {"bpm",    SYPORT_MODE_BE, 1.0f, 1000.0f, 120.0f,
     {.meaning = "the tempo: beat k starts in the first frame at or after k x 60 x mix rate / bpm, exactly "
                 "(1 .. 1000)",
      .unit = "bpm", .outside = syClamped(1.0, 1000.0, "NaN counts as 120")}},
    {"mul",    SYPORT_MODE_BE, 1.0f, 16.0f,   2.0f, {.meaning = "pulses a beat at the mul output (1 .. 16)", .unit = "count",
      .outside = syClamped(1.0, 16.0, "rounded to a whole number")}},
    {"div",    SYPORT_MODE_BE, 1.0f, 64.0f,   4.0f, {.meaning = "beats a pulse at the div output (1 .. 64)", .unit = "count",
      .outside = syClamped(1.0, 64.0, "rounded to a whole number")}},
    {"swing",  SYPORT_MODE_BE, 0.0f, 0.5f,    0.0f,
     {.meaning = "how late every second mul pulse starts, in pulses (0 .. 0.5)", .unit = "0 .. 0.5",
      .outside = syClamped(0.0, 0.5)}},
    {"run",    SYPORT_MODE_SE, 0.0f, 1.0f,    1.0f,
     {.meaning = "high (above 0.5) runs the clock; low stops it where it is, outputs low", .unit = "gate",
      .outside = syAccepted()}},
    {"reset",  SYPORT_MODE_SE, 0.0f, 1.0f,    0.0f,
     {.meaning = "a rise above 0.5 goes back to the start of beat 0, in that frame", .unit = "trigger",
      .outside = syAccepted()}},
};

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"beat", SYPORT_MODE_SE, {"1 for the first half of each beat, else 0", "gate"}},
    {"mul",  SYPORT_MODE_SE, {"1 for the first half of each of the mul pulses a beat (swung), else 0", "gate"}},
    {"div",  SYPORT_MODE_SE, {"1 for the first half of every div beats, else 0", "gate"}},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<ClockKernel> kParameters[] = {
    {SyModuleClock::kBpm, &ClockKernel::setBpm},
    {SyModuleClock::kMul, &ClockKernel::setMul},
    {SyModuleClock::kDiv, &ClockKernel::setDiv},
    {SyModuleClock::kSwing, &ClockKernel::setSwing},
};

// Scales once and copies the result, so every channel of an output carries the same gate.
void write(SyOutput* out, float y) {
  const float v = syScale(out)(y);
  for (uint32_t ch = 0; ch < out->numChannels; ++ch) out->value[ch] = v;
}

}  // namespace

void SyModuleClock::init() {
  SyModule::init();
  // The ports are reached by enum value, as in inputs[kRun], so the enum and the table must keep
  // the same order. Swapping two rows in only one of them stops the build here instead of crossing
  // two inputs.
  static_assert(syPortsAre(kInputs, {{kBpm, "bpm"}, {kMul, "mul"}, {kDiv, "div"}, {kSwing, "swing"}, {kRun, "run"},
                                     {kReset, "reset"}}));
  static_assert(syPortsAre(kOutputs, {{kOutBeat, "beat"}, {kOutMul, "mul"}, {kOutDiv, "div"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleClock::reset() {
  SyModule::reset();
  kernel.init(mixRate);
}

void SyModuleClock::doCalc(uint32_t steps) {
  sySetParameters<kParameters>(*this, kernel, false);
  // Run and reset are read from channel 0 alone; one call advances the clock by `steps` periods.
  const ClockKernel::Frame y = kernel.process(inputs[kRun]->value[0], inputs[kReset]->value[0], steps);
  write(outputs[kOutBeat], y.beat);
  write(outputs[kOutMul], y.mul);
  write(outputs[kOutDiv], y.div);
}

void SyModuleClock::doCalcBlock(uint32_t numFrames) {
  bool direct = syAllPortsHaveChannels(*this) && syParametersOnePerBlock<kParameters>(*this);
  // The block form of the kernel fills one plain buffer per output, so a single output with more
  // than one channel sends the whole block down the frame-by-frame path.
  for (uint32_t o = 0; o < numOutputs; ++o) direct = direct && outputs[o]->numChannels == 1;
  if (!direct) {
    defaultBlockCompute(numFrames);
    return;
  }
  // The settings are handed over once here, which is enough because the test above let through
  // only blocks in which each holds a single value.
  sySetParameters<kParameters>(*this, kernel, true);
  const SyFrameRead run = syFrames(inputs[kRun], 0);
  const SyFrameRead resetIn = syFrames(inputs[kReset], 0);
  SyOutput* beat = outputs[kOutBeat];
  SyOutput* mul = outputs[kOutMul];
  SyOutput* div = outputs[kOutDiv];
  kernel.process(run.p, run.stride, resetIn.p, resetIn.stride, beat->buffer, mul->buffer, div->buffer, numFrames,
                 syScale(beat), syScale(mul), syScale(div));
  syLeaveLastFrame(*this, numFrames);
}

// A null stream writes nothing and still returns 1, whereas readStream() answers a null stream
// with 0.
int32_t SyModuleClock::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
int32_t SyModuleClock::readStream(KRO_Object* stream) {
  // Only the version is read and no member changes: 1 or a later 7 is accepted, 0 or a negative
  // number refused.
  if (stream == nullptr) return 0;
  return stream->kroStreamReadI16() >= 1 ? 1 : 0;
}

// Built from the same port tables that init() declares, so a port's description and its
// declaration cannot drift apart.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "clock: a tempo in bpm; beat, multiplied (swung) and divided gates on exact frames; "
                "run and reset",
     .flags = KRO_NOTES_SETTINGS_COMPLETE},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleClock, plexa::methodTable(), plexa::constantTable(), kNotes)
