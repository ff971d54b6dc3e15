/*
 * Wraps a Flt303Kernel as a graph module: static tables describe the ports, and the module hands
 * settings and signal to the kernel, which does the filtering. The port tables serve twice,
 * declared to the base class in init and folded into the class notes at the end, so both describe
 * the same ports. One parameter table pairs five inputs with kernel setters and drives the
 * per-frame and the block computation alike; the signal input stays out of it. The kernel member
 * carries the filter's state between calls until reset restarts it.
 */
#include "filters/SyModuleFlt303.h"

#include "graph/PortNotes.h"
#include "graph/SyKernelAdapter.h"

namespace {

// The -3 dB point in Hz at rest against its value, against the pass band (which sits at -4.4 dB)
// with q 0, envmod 1 (its reset value) and averaged over the jitter (tests/cli/port_tables.py
// works them out from the filter's poles); hardly dependent on the mix rate.
constexpr double kFreqPoints[] = {
    0.0, 57.4,      0.1, 78.2,      0.2, 106.8,     0.3, 146.2,     0.4, 200.3,
    0.5, 274.8,     0.6, 377.4,     0.7, 518.9,     0.8, 714.1,     0.9, 983.8,
    1.0, 1356.3,
};

// Rounded readings of kFreqPoints as text: 106.8 becomes 107 and 1356.3 becomes 1356, while 0.4,
// 0.6, 0.8 and 0.9 are left out. Nothing here checks one table against the other, so a changed
// point has to be carried over by hand.
constexpr const char* kFreqRows[] = {
    "value  -3 dB at rest (q 0, envmod 1, averaged over the jitter)",
    "0           57 Hz",
    "0.1         78 Hz",
    "0.2        107 Hz",
    "0.3        146 Hz",
    "0.5        275 Hz",
    "0.7        519 Hz",
    "1         1356 Hz",
    nullptr};

// name        mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "cutoff, not dependent on the mix rate; in Hz, the -3 dB point at rest against "
                 "the pass band at q 0 and envmod 1, averaged over the jitter (a lower envmod "
                 "raises it; a trigger with envmod 1 throws it about 12 times higher, from where "
                 "it decays back)",
      .unit = "0 .. 1",
      .rows = kFreqRows,
      .formula = syTable("Hz", 0.0, kFreqPoints),
      .outside = syClamped(0.0005, 1.0, "after the jitter")}},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f, {.meaning = "resonance", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0, "after the jitter")}},
    {"trigger", SYPORT_MODE_BE, -1.0f, 1.0f, -1.0f,
     {.meaning = "a rise from 0 or below to above 0 restarts the envelope", .unit = "trigger",
      .outside = syAccepted()}},
    {"envmod", SYPORT_MODE_BE, 0.0f, 1.5f, 1.0f,
     {.meaning = "envelope depth: how far a trigger throws the cutoff up; below 0 acts as 0", .unit = "factor",
      .outside = syClamped(0.0, kSyOpen)}},
    {"envdecay", SYPORT_MODE_BE, 0.0f, 1.0f, 0.1f,
     {.meaning = "decay time: the envelope falls to a tenth in 2.3 x envdecay + 0.2 seconds (0.43 "
                 "s at 0.1, 2.5 s at 1)",
      .unit = "0 .. 1",
      .formula = syLinear("s", 2.3, 0.2),
      .outside = syAccepted()}},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<Flt303Kernel> kParameters[] = {
    {SyModuleFlt303::kFreq, &Flt303Kernel::setFreq},
    {SyModuleFlt303::kQ, &Flt303Kernel::setQ},
    {SyModuleFlt303::kTrigger, &Flt303Kernel::setTrigger},
    {SyModuleFlt303::kEnvMod, &Flt303Kernel::setEnvMod},
    {SyModuleFlt303::kEnvDecay, &Flt303Kernel::setEnvDecay},
};

}  // namespace

void SyModuleFlt303::init() {
  SyModule::init();
  // Has to agree with the draws the kernel takes per frame; the KRO_NOTES_DRAWS_RANDOM flag in the
  // notes below rests on the same fact.
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
  // The enum values serve as positions in kInputs: kEnvDecay is 5, so "envdecay" must be the sixth
  // row. A row moved or inserted without its enumerator stops the build here instead of feeding a
  // setter from the wrong port.
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kFreq, "freq"}, {kQ, "q"},
                                     {kTrigger, "trigger"}, {kEnvMod, "envmod"},
                                     {kEnvDecay, "envdecay"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleFlt303::reset() {
  SyModule::reset();
  kernel.reset();
}

void SyModuleFlt303::doCalc(uint32_t steps) { sykernel::computeFrame<kParameters>(*this, kernel, steps); }

void SyModuleFlt303::doCalcBlock(uint32_t numFrames) {
  // Uses the same kParameters as doCalc, so a setting added to that table reaches both paths.
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "two-pole resonant low-pass swept by its own decaying envelope, restarted by "
                "trigger: the filter of a bass-line synthesizer; cutoff and resonance jittered at "
                "every sample",
     .flags = KRO_NOTES_JITTERS | KRO_NOTES_DRAWS_RANDOM,
     .picture = "response"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleFlt303, plexa::methodTable(), plexa::constantTable(), kNotes)
