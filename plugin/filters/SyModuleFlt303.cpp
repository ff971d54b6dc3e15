#include "filters/SyModuleFlt303.h"

#include "graph/PortNotes.h"
#include "graph/SyKernelAdapter.h"

namespace {

constexpr const char* kFreqRows[] = {
    "value   at rest  after a trigger (envmod 1, q 0)",
    "0         37 Hz    431 Hz",
    "0.1       52 Hz    608 Hz",
    "0.2       74 Hz    859 Hz",
    "0.3      104 Hz   1212 Hz",
    "0.5      208 Hz   2416 Hz",
    "0.7      414 Hz   4815 Hz",
    "1       1165 Hz  13548 Hz",
    nullptr};

// name        mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "cutoff; the resonance at rest, and right after a trigger, depends on it (and on "
                 "envmod and q), not on the mix rate",
      .unit = "0 .. 1",
      .rows = kFreqRows,
      .formula = syExp("Hz", 3.44848, 3.61234, 0.0005)}},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f, {"resonance", "0 .. 1"}},
    {"trigger", SYPORT_MODE_BE, -1.0f, 1.0f, -1.0f,
     {"a rise from 0 or below to above 0 restarts the envelope", "trigger"}},
    {"envmod", SYPORT_MODE_BE, 0.0f, 1.5f, 1.0f,
     {"envelope depth: how far a trigger throws the cutoff up; below 0 acts as 0", "factor"}},
    {"envdecay", SYPORT_MODE_BE, 0.0f, 1.0f, 0.1f,
     {.meaning = "decay time: the envelope falls to a tenth in 2.3 x envdecay + 0.2 seconds (0.43 "
                 "s at 0.1, 2.5 s at 1)",
      .unit = "0 .. 1",
      .formula = syLinear("s", 2.3, 0.2)}},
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
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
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
