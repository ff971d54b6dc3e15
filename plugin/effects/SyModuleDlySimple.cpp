#include "effects/SyModuleDlySimple.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyKernelAdapter.h"

namespace {

// name          mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"smp",       SYPORT_MODE_SE, -1.0f, 1.0f,    1.0f,
     {.meaning = "the signal (unconnected it feeds a constant 1)", .unit = "signal", .channelGroup = 1}},
    {"amount",    SYPORT_MODE_BE, 0.0f,  1.0f,    1.0f,
     {"wet share of the output: 0 dry only, 1 echo only", "0 .. 1"}},
    {"millisec",  SYPORT_MODE_BE, 0.0f,  1000.0f, 250.0f,
     {"delay time (at most 48000 cells: 1000 ms at 48 kHz); the echo comes one sample sooner", "ms"}},
    {"feedback",  SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {"share of the output fed back: repeats", "0 .. 1"}},
    {"timeshift", SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {"moves the read tap nearer, as a fraction of the delay time", "0 .. 1"}},
    {"sync",      SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "on at 0.5 or more: millisec counts in tick durations (setTickDuration)",
      .unit = "switch",
      .choices = kOnOff}},
    {"dampen",    SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {"strength of a smoothing pass over the memory every 2048 samples", "0 .. 1"}},
    {"freeze",    SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "on at 0.5 or more: the memory loops and the input is ignored",
      .unit = "switch",
      .choices = kOnOff}},
    {"speed",     SYPORT_MODE_BE, -4.0f, 4.0f,    1.0f,
     {"memory speed: the write position moves 1 / speed cells a sample (2: echoes twice as late, "
      "an octave down)", "factor"}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<DlySimpleKernel> kParameters[] = {
    {SyModuleDlySimple::kAmount, &DlySimpleKernel::setAmount},
    {SyModuleDlySimple::kMillisec, &DlySimpleKernel::setMillisec},
    {SyModuleDlySimple::kFeedback, &DlySimpleKernel::setFeedback},
    {SyModuleDlySimple::kTimeshift, &DlySimpleKernel::setTimeshift},
    {SyModuleDlySimple::kSync, &DlySimpleKernel::setSync},
    {SyModuleDlySimple::kDampen, &DlySimpleKernel::setDampen},
    {SyModuleDlySimple::kFreeze, &DlySimpleKernel::setFreeze},
    {SyModuleDlySimple::kSpeed, &DlySimpleKernel::setSpeed},
};

}  // namespace

void SyModuleDlySimple::init() {
  SyModule::init();
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kAmount, "amount"}, {kMillisec, "millisec"},
                                     {kFeedback, "feedback"}, {kTimeshift, "timeshift"},
                                     {kSync, "sync"}, {kDampen, "dampen"}, {kFreeze, "freeze"},
                                     {kSpeed, "speed"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleDlySimple::reset() {
  SyModule::reset();
  kernel.clear();
}

void SyModuleDlySimple::doCalc(uint32_t steps) {
  sySetParameters<kParameters>(*this, kernel, false);
  SyOutput* out = outputs[0];
  kernel.processFrame(inputs[kSmp]->value, out->value, inputs[kSmp]->numChannels, syScale(out),
                      steps);
}

void SyModuleDlySimple::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "echo: up to 48000 cells of memory per channel (one second at 48 kHz), with "
                "feedback, freeze and smoothing"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleDlySimple, plexa::methodTable(), plexa::constantTable(), kNotes)
