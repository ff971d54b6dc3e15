/*
 * Feeds the clock and reset inputs, with the rate and gate length settings, to a step kernel and
 * sends the frame it returns to the value, gate and index outputs. doCalc does this once per call,
 * through write; doCalcBlock does it for each frame of a buffer, or leaves the block to
 * defaultBlockCompute. The kernel holds both the steps and the playing position: reset restarts
 * the position and keeps the steps, and the stream record carries the steps without the position.
 */
#include "control/SyModuleSeqStep.h"

#include <cstring>

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyParameters.h"

namespace {

// name       mode            min   max     reset
constexpr PortSpec kInputs[] = {
    {"clock",   SYPORT_MODE_SE, 0.0f, 1.0f,   0.0f,
     {.meaning = "a rise above 0.5 starts step 0 after a reset, then moves to the next step", .unit = "trigger",
      .outside = syAccepted()}},
    {"rate",    SYPORT_MODE_BE, 0.0f, 100.0f, 0.0f,
     {.meaning = "the internal clock (0: off): step k starts at the first frame at or after k x mix rate / "
      "rate", .unit = "steps/s",
      .outside = syClampedAtRate(0.0, 48000.0, 48000.0, 1, "at most one step a sample")}},
    {"reset",   SYPORT_MODE_SE, 0.0f, 1.0f,   0.0f,
     {.meaning = "a rise above 0.5 goes back to step 0 (the next clock starts it; the internal clock at once)", .unit = "trigger",
      .outside = syAccepted()}},
    {"gatelen", SYPORT_MODE_BE, 0.0f, 1.0f,   0.5f,
     {.meaning = "how much of each step the gate is high (1: gated steps tie together)", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

// name    mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE,
     {"the step's value (a frequency, a note number, any control)", "value"}},
    {"gate", SYPORT_MODE_SE, {"1 for gatelen of a step whose gate is on, otherwise 0", "gate"}},
    {"step", SYPORT_MODE_SE, {"the step's index, 0 .. number of steps - 1", "index"}},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<SeqStepKernel> kParameters[] = {
    {SyModuleSeqStep::kRate, &SeqStepKernel::setStepRate},
    {SyModuleSeqStep::kGateLen, &SeqStepKernel::setGateLength},
};

}  // namespace

void SyModuleSeqStep::init() {
  SyModule::init();
  // Both enums are checked by name and place because write and doCalcBlock also reach the outputs
  // by plain number, 0 to 2.
  static_assert(syPortsAre(kInputs, {{kClock, "clock"}, {kRate, "rate"}, {kReset, "reset"}, {kGateLen, "gatelen"}}));
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}, {kOutGate, "gate"}, {kOutStep, "step"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

// The steps are settings and stay; the sequence waits at step 0 again.
void SyModuleSeqStep::reset() {
  SyModule::reset();
  // The kernel gets the mix rate here, and the rate setting depends on it: at 48000 Hz and 7
  // steps/s, step 1 is due at 6857.14 and so starts at frame 6858, step 2 at 13714.29 and so at
  // frame 13715.
  kernel.init(mixRate);
}

void SyModuleSeqStep::write(const SeqStepKernel::Frame& y) {
  // The order must be that of the output enum: value, gate, index. Each output then applies its
  // own scale and fills its own channels, so their channel counts may differ.
  const float v[3] = {y.value, y.gate, y.index};
  for (uint32_t o = 0; o < 3; ++o) {
    SyOutput* out = outputs[o];
    const float x = syScale(out)(v[o]);
    for (uint32_t ch = 0; ch < out->numChannels; ++ch) out->value[ch] = x;
  }
}

void SyModuleSeqStep::doCalc(uint32_t steps) {
  sySetParameters<kParameters>(*this, kernel, false);
  // One call may stand for several steps of time, and the kernel is told how many; the block path
  // passes 1 because it calls once per frame.
  write(kernel.process(inputs[kClock]->value[0], inputs[kReset]->value[0], steps));
}

void SyModuleSeqStep::doCalcBlock(uint32_t numFrames) {
  // Only rate and gatelen must hold still for the block, since they are set once before the loop.
  // The clock and reset inputs may change at any frame, as the loop reads them frame by frame.
  bool direct = syAllPortsHaveChannels(*this) && !syPerFrame(inputs[kRate]) && !syPerFrame(inputs[kGateLen]);
  // The loop stores frame f at buffer[f], which is the right place only when the output has a
  // single channel.
  for (uint32_t o = 0; o < 3; ++o) direct = direct && outputs[o]->numChannels == 1;
  if (!direct) {
    defaultBlockCompute(numFrames);
    return;
  }
  sySetParameters<kParameters>(*this, kernel, true);
  const SyFrameRead clock = syFrames(inputs[kClock], 0);
  const SyFrameRead resetIn = syFrames(inputs[kReset], 0);
  SyOutput* smp = outputs[kOutSmp];
  SyOutput* gate = outputs[kOutGate];
  SyOutput* step = outputs[kOutStep];
  const OutputScale smpScale = syScale(smp), gateScale = syScale(gate), stepScale = syScale(step);
  for (uint32_t f = 0; f < numFrames; ++f) {
    const SeqStepKernel::Frame y = kernel.process(clock[f], resetIn[f], 1);
    smp->buffer[f] = smpScale(y.value);
    gate->buffer[f] = gateScale(y.gate);
    step->buffer[f] = stepScale(y.index);
  }
  syLeaveLastFrame(*this, numFrames);
}

int32_t SyModuleSeqStep::saveStream(KRO_Object* stream) {
  if (stream == nullptr) return 1;
  stream->kroStreamWriteI16(kStreamVersion);
  // The count is at most 32, so it fits in 8 bits.
  stream->kroStreamWriteI8(uint8_t(kernel.numSteps));
  // All the steps are written, not just those in use: with 8 steps playing, steps 8 to 31 still
  // come back after a load, and the record's length never depends on the count. It comes to 2 + 1
  // + 32 x 5 = 163 bytes of data.
  for (int32_t i = 0; i < SeqStepKernel::kMaxSteps; ++i) {
    uint32_t bits = 0;
    // The float travels as its bits, so nothing is lost to rounding: 0.1f is 0x3DCCCCCD, written
    // as 0xCCCD and then 0x3DCC.
    std::memcpy(&bits, &kernel.values[i], sizeof bits);
    stream->kroStreamWriteI16(uint16_t(bits & 0xFFFFu));
    stream->kroStreamWriteI16(uint16_t(bits >> 16));
    stream->kroStreamWriteI8(kernel.gates[i] ? 1 : 0);
  }
  return 1;
}

// Version 0 is the default record of another class: refused. Later versions' fields are left.
// What is read goes through the setters: a step count out of range, or a value that is not a
// finite number, is mended as a script's would be.
int32_t SyModuleSeqStep::readStream(KRO_Object* stream) {
  if (stream == nullptr) return 0;
  // This returns before any setter is called, so a refused record leaves the present steps as they
  // were.
  if (stream->kroStreamReadI16() < 1) return 0;
  kernel.setNumSteps(stream->kroStreamReadI8());
  for (int32_t i = 0; i < SeqStepKernel::kMaxSteps; ++i) {
    // The two halves are read in separate statements because C++ does not fix which operand of |
    // is evaluated first; in one expression they could be swapped.
    const uint32_t lo = stream->kroStreamReadI16();
    const uint32_t hi = stream->kroStreamReadI16();
    const uint32_t bits = lo | (hi << 16);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    kernel.setStep(i, v);
    kernel.setGate(i, stream->kroStreamReadI8() != 0);
  }
  return 1;
}

// The steps as a script sets them: the whole state beside the ports (its stream record holds the
// same), so a saved patch writes them as lists of numbers.
constexpr KRO_Setting kSettings[] = {{"NumSteps", 8},
                                     {"Step", 0, SeqStepKernel::kMaxSteps},
                                     {"Gate", 1, SeqStepKernel::kMaxSteps}};

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "step sequencer: up to 32 steps (setNumSteps, setStep(i, value), setGate(i, 0|1)), "
                "clocked by the clock input's rising edges or by its own rate; the steps are in "
                "its stream record",
     .flags = KRO_NOTES_SETTINGS_COMPLETE,
     .settings = kSettings},
    kInputs, kOutputs);

// The names in kSettings are these methods' names without set and get, so renaming a method means
// renaming its setting too.
PLEXA_CLASS_INFO(SyModuleSeqStep,
                 plexa::methodTable(plexa::method<&SyModuleSeqStep::setNumSteps>("setNumSteps"),
                                    plexa::method<&SyModuleSeqStep::getNumSteps>("getNumSteps"),
                                    plexa::method<&SyModuleSeqStep::setStep>("setStep"),
                                    plexa::method<&SyModuleSeqStep::getStep>("getStep"),
                                    plexa::method<&SyModuleSeqStep::setGate>("setGate"),
                                    plexa::method<&SyModuleSeqStep::getGate>("getGate")),
                 plexa::constantTable(),
                 kNotes)
