/*
 * Connects six input ports and one output to a phaser kernel that does the signal work. The port
 * tables feed both the declarations in init() and the class notes, while a separate table pairs
 * each control port with the kernel setter that receives it. Frame and block computation go
 * through the same adapter with that table and the same kernel, so feedback and sweep position
 * carry over between calls. init() has to run first, since it declares the ports and clears the
 * kernel.
 */
#include "filters/SyModuleFltPhaser6St.h"

#include "graph/PortNotes.h"
#include "graph/SyKernelAdapter.h"

namespace {

// name         mode            min    max       reset
constexpr PortSpec kInputs[] = {
    {"smp",      SYPORT_MODE_SE, -1.0f, 1.0f,     0.0f, kSignalIn},
    {"freqlo",   SYPORT_MODE_BE, 0.1f,  16000.0f, 400.0f,
     {.meaning = "lower corner of the sweep (used within 0.1 .. 16000)", .unit = "Hz",
      .outside = syClamped(0.1, 16000.0)}},
    {"freqhi",   SYPORT_MODE_BE, 0.1f,  16000.0f, 1000.0f,
     {.meaning = "upper corner of the sweep (used within 0.1 .. 16000)", .unit = "Hz",
      .outside = syClamped(0.1, 16000.0)}},
    {"feedback", SYPORT_MODE_BE, 0.0f,  1.0f,     0.3f,
     {.meaning = "share of the stages' output fed back into them", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
    {"rate",     SYPORT_MODE_BE, 0.0f,  16000.0f, 3.0f,
     {.meaning = "speed of the sweep (at least 0.1)", .unit = "Hz",
      .outside = syClamped(0.1, 16000.0)}},
    {"depth",    SYPORT_MODE_BE, 0.0f,  1.0f,     0.3f,
     {.meaning = "how much of the swept signal is added to the dry one; 0 passes the input", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0)}},
};

// name   mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<FltPhaser6StKernel> kParameters[] = {
    {SyModuleFltPhaser6St::kFreqLo, &FltPhaser6StKernel::setFreqLo},
    {SyModuleFltPhaser6St::kFreqHi, &FltPhaser6StKernel::setFreqHi},
    {SyModuleFltPhaser6St::kFeedback, &FltPhaser6StKernel::setFeedback},
    {SyModuleFltPhaser6St::kRate, &FltPhaser6StKernel::setLfoRate},
    {SyModuleFltPhaser6St::kDepth, &FltPhaser6StKernel::setDepth},
};

}  // namespace

void SyModuleFltPhaser6St::init() {
  SyModule::init();
  // Ports are reached by enum value, so table order matters: kFeedback is 3 and must be the fourth
  // row. Reordering one side alone stops the build here.
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreqLo, "freqlo"}, {kFreqHi, "freqhi"},
                                     {kFeedback, "feedback"}, {kRate, "rate"}, {kDepth, "depth"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  static_assert(syPortsAre(kOutputs, {{kOutSmp, "smp"}}));
  declareOutputs(kOutputs);
  // This is where the stages and LFO get their clean start; reset() leaves the kernel untouched,
  // so dropping this call would remove it.
  kernel.clear();
}

// Only the graph reset: a ringing feedback path and the LFO carry on through it.
void SyModuleFltPhaser6St::reset() { SyModule::reset(); }

void SyModuleFltPhaser6St::doCalc(uint32_t steps) { sykernel::computeFrame<kParameters>(*this, kernel, steps); }

// Shares the parameter table with doCalc, so a control added there reaches both paths.
void SyModuleFltPhaser6St::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

// Built from the tables init() declares, so a changed range shows up in the notes too.
constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "six-stage phaser: a sine LFO sweeps six all-pass stages between two corner "
                "frequencies",
     .picture = "response"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleFltPhaser6St, plexa::methodTable(), plexa::constantTable(), kNotes)
