/*
 * Exposes the modulated delay as a graph module with nine inputs and one output. The port table
 * describes the inputs, kParameters maps the eight settings among them to setters of the
 * DlyModulateKernel, and the sykernel helpers run that kernel for a frame or a block. The delay
 * memory belongs to the kernel member, so both compute paths continue the same echo. Ports are
 * declared in init, and only reset clears the kernel.
 */
#include "effects/SyModuleDlyModulate.h"

#include "graph/PortNotes.h"
#include "graph/SyBlockPath.h"
#include "graph/SyKernelAdapter.h"

namespace {

// name             mode            min    max       reset
constexpr PortSpec kInputs[] = {
    {"smp",          SYPORT_MODE_SE, -1.0f, 1.0f,     1.0f,
     {.meaning = "the signal (unconnected it feeds a constant 1)", .unit = "signal", .channelGroup = 1,
      .outside = syAccepted()}},
    {"amount",       SYPORT_MODE_BE, 0.0f,  1.0f,     1.0f, {.meaning = "wet share of the output", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"millisec",     SYPORT_MODE_BE, 0.0f,  1000.0f,  250.0f,
     {.meaning = "base delay time (at most 48000 cells)", .unit = "ms",
      .outside = syClampedAtRate(1000.0 / 48000.0, 1000.0, 48000.0, -1, "one sample to the ring of 48000 samples")}},
    {"feedback",     SYPORT_MODE_BE, 0.0f,  1.0f,     0.6f, {.meaning = "feedback gain", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"depth",        SYPORT_MODE_BE, 0.0f,  1.0f,     0.0f,
     {.meaning = "sweep of the modulated tap, as a fraction of the delay time", .unit = "0 .. 1",
      .outside = syAccepted()}},
    {"speed",        SYPORT_MODE_BE, 0.01f, 16000.0f, 5.0f, {.meaning = "LFO rate of the sweep", .unit = "Hz",
      .outside = syClamped(0.0001, 16000.0)}},
    {"modamount",    SYPORT_MODE_BE, 0.0f,  1.0f,     0.0f,
     {.meaning = "level of the modulated tap in the wet signal", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"dlyamount",    SYPORT_MODE_BE, 0.0f,  1.0f,     0.5f,
     {.meaning = "level of the fixed tap in the wet signal", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"modfbkamount", SYPORT_MODE_BE, 0.0f,  1.0f,     0.0f,
     {.meaning = "how much of the feedback comes from the output instead of the fixed tap", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<DlyModulateKernel> kParameters[] = {
    {SyModuleDlyModulate::kAmount, &DlyModulateKernel::setAmount},
    {SyModuleDlyModulate::kMillisec, &DlyModulateKernel::setMillisec},
    {SyModuleDlyModulate::kFeedback, &DlyModulateKernel::setFeedback},
    {SyModuleDlyModulate::kDepth, &DlyModulateKernel::setDepth},
    {SyModuleDlyModulate::kSpeed, &DlyModulateKernel::setSpeed},
    {SyModuleDlyModulate::kModAmount, &DlyModulateKernel::setModAmount},
    {SyModuleDlyModulate::kDlyAmount, &DlyModulateKernel::setDlyAmount},
    {SyModuleDlyModulate::kModFbkAmount, &DlyModulateKernel::setModFbkAmount},
};

}  // namespace

void SyModuleDlyModulate::init() {
  SyModule::init();
  // Ties each enum index to the name at that position in kInputs. kParameters picks its inputs by
  // these indices, so without the check a reordered table could send, say, the depth value to
  // setSpeed.
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kAmount, "amount"}, {kMillisec, "millisec"},
                                     {kFeedback, "feedback"}, {kDepth, "depth"}, {kSpeed, "speed"},
                                     {kModAmount, "modamount"}, {kDlyAmount, "dlyamount"},
                                     {kModFbkAmount, "modfbkamount"}}));
  // The lower limit noted for millisec, 1000 / 48000 ms, is one sample at 48 kHz, and 1000 ms
  // fills the 48000 cells. At 96 kHz the same cells last only 500 ms. At the reset values
  // modamount and depth are both 0, so the sweep is heard only once both are raised.
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

// Drops the stored signal as well as the base state, so no echo from before the reset sounds
// afterwards.
void SyModuleDlyModulate::reset() {
  SyModule::reset();
  kernel.clear();
}

// The settings table is a template argument, so it has to be a compile-time constant. Unlike the
// compressor, this module passes steps on to its kernel's frame computation.
void SyModuleDlyModulate::doCalc(uint32_t steps) { sykernel::computeFrame<kParameters>(*this, kernel, steps); }

// Uses the same table and kernel as doCalc, so a new setting needs one entry in kParameters to
// reach both paths.
void SyModuleDlyModulate::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

// Built from the same two tables that init declares, so the notes and the ports cannot drift
// apart.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "chorus / flanger delay: a fixed tap and a second tap swept by a sine LFO"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleDlyModulate, plexa::methodTable(), plexa::constantTable(), kNotes)
