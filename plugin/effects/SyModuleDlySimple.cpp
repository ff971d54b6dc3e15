/*
 * Exposes the echo as a graph module: eight control inputs set up a DlySimpleKernel, which holds
 * the delay memory and produces the output. Single frames go to the kernel's processFrame
 * directly, blocks go through the shared sykernel helper, and both use the same kParameters table
 * and kernel state. The tick duration is the one setting that bypasses the table, as
 * setTickDuration hands it straight to the kernel.
 */
#include "effects/SyModuleDlySimple.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyKernelAdapter.h"

namespace {

// name          mode            min    max      reset
constexpr PortSpec kInputs[] = {
    {"smp",       SYPORT_MODE_SE, -1.0f, 1.0f,    1.0f,
     {.meaning = "the signal (unconnected it feeds a constant 1)", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}},
    {"amount",    SYPORT_MODE_BE, 0.0f,  1.0f,    1.0f,
     {.meaning = "wet share of the output: 0 dry only, 1 echo only", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"millisec",  SYPORT_MODE_BE, 0.0f,  1000.0f, 250.0f,
     {.meaning = "delay time (at most 48000 cells: 1000 ms at 48 kHz); the echo comes one sample sooner", .unit = "ms",
      .outside = syClampedAtRate(1000.0 / 48000.0, 1000.0, 48000.0, -1, "one sample to the ring of 48000 samples; with sync, the time it scales to")}},
    {"feedback",  SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "share of the output fed back: repeats", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"timeshift", SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "moves the read tap nearer, as a fraction of the delay time", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"sync",      SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "on at 0.5 or more: millisec counts in tick durations (setTickDuration)",
      .unit = "switch",
      .choices = kOnOff,
      .outside = syAccepted()}},
    {"dampen",    SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "strength of a smoothing pass over the memory every 2048 samples", .unit = "0 .. 1",
      .outside = syClamped(-kSyOpen, 1.0, "0 or below: no smoothing")}},
    {"freeze",    SYPORT_MODE_BE, 0.0f,  1.0f,    0.0f,
     {.meaning = "on at 0.5 or more: the memory loops and the input is ignored",
      .unit = "switch",
      .choices = kOnOff,
      .outside = syAccepted()}},
    {"speed",     SYPORT_MODE_BE, -4.0f, 4.0f,    1.0f,
     {.meaning = "memory speed: the write position moves 1 / speed cells a sample (2: echoes twice as late, "
      "an octave down)", .unit = "factor",
      .outside = syAccepted("a speed nearer 0 than 1/32, but not 0, moves as 1/32")}},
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
  // Guards the match between enum and table order. Several inputs share the range 0 to 1, so a
  // swap of, say, sync and freeze would give plausible values and be hard to notice at run time.
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kAmount, "amount"}, {kMillisec, "millisec"},
                                     {kFeedback, "feedback"}, {kTimeshift, "timeshift"},
                                     {kSync, "sync"}, {kDampen, "dampen"}, {kFreeze, "freeze"},
                                     {kSpeed, "speed"}}));
  // As the notes have it, 250 ms at 48 kHz is 12000 cells and the echo arrives after 11999
  // samples. A timeshift of 0.25 brings the tap 3000 cells nearer. A speed of 2 moves the write
  // position half a cell per sample, and the smallest nonzero speed, 1/32, moves it 32 cells. With
  // sync on, a millisec of 2 means two ticks.
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleDlySimple::reset() {
  SyModule::reset();
  // Clears the kernel after the base reset. Without this, old echoes would go on sounding, and
  // with freeze on they would keep looping.
  kernel.clear();
}

void SyModuleDlySimple::doCalc(uint32_t steps) {
  // Settings go in before the frame is processed, so a changed input already applies to this
  // frame.
  sySetParameters<kParameters>(*this, kernel, false);
  SyOutput* out = outputs[0];
  // The channel count comes from the input alone, so out->value needs room for as many channels as
  // smp carries.
  kernel.processFrame(inputs[kSmp]->value, out->value, inputs[kSmp]->numChannels, syScale(out),
                      steps);
}

// Settings and samples both go through the helper here, so a change to how doCalc calls the kernel
// does not carry over to blocks by itself.
void SyModuleDlySimple::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "echo: up to 48000 cells of memory per channel (one second at 48 kHz), with "
                "feedback, freeze and smoothing"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleDlySimple, plexa::methodTable(), plexa::constantTable(), kNotes)
