#include "filters/SyModuleFltBiquadRBJ.h"

#include "graph/PortNotes.h"
#include "graph/SyKernelAdapter.h"

namespace {

constexpr KRO_Choice kTypeChoices[] = {
    {"lowpass", 0.0f}, {"highpass", 1.0f}, {"bandpass", 2.0f}, {"notch", 3.0f}, {"peak", 4.0f},
    {"lowshelf", 5.0f}, {"highshelf", 6.0f}, {nullptr, 0.0f}};

constexpr const char* kTypeRows[] = {
    "0 low-pass",
    "1 high-pass",
    "2 band-pass (0 dB peak)",
    "3 notch",
    "4 peaking equaliser",
    "5 low shelf",
    "6 high shelf",
    nullptr};

constexpr const char* kFreqRows[] = {
    "value   Hz at 48 kHz",
    "0.0005      6",
    "0.01      120",
    "0.05      600",
    "0.1      1200",
    "0.25     3000",
    "0.5      6000",
    "1       12000",
    nullptr};

// name       mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"type", SYPORT_MODE_BE, 0.0f, 6.0f, 0.0f,
     {.meaning = "the response, truncated to a whole number 0 .. 6",
      .unit = "choice",
      .choices = kTypeChoices,
      .rows = kTypeRows}},
    {"dbgain", SYPORT_MODE_BE, 0.0f, 100.0f, 2.0f,
     {"gain of the peaking and shelving types; no effect on types 0 .. 3", "dB"}},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "cutoff or centre frequency: value x mix rate / 4 (1 is a quarter of the mix "
                 "rate, at least 0.0005 of it), lowered by up to 15 % by the jitter",
      .unit = "0 .. 1",
      .rows = kFreqRows,
      .formula = syRateFraction("Hz", 0.25, 0.0005)}},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {"resonance: bandwidth (1 - q) x 4 + 0.3 octaves, 4.3 at 0 (widest) to 0.3 at 1", "0 .. 1"}},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<FltBiquadRBJKernel> kParameters[] = {
    {SyModuleFltBiquadRBJ::kType, &FltBiquadRBJKernel::setType},
    {SyModuleFltBiquadRBJ::kDbGain, &FltBiquadRBJKernel::setGain},
    {SyModuleFltBiquadRBJ::kFreq, &FltBiquadRBJKernel::setFreq},
    {SyModuleFltBiquadRBJ::kQ, &FltBiquadRBJKernel::setQ},
};

}  // namespace

void SyModuleFltBiquadRBJ::init() {
  SyModule::init();
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kType, "type"}, {kDbGain, "dbgain"},
                                     {kFreq, "freq"}, {kQ, "q"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
  kernel.reset();
}

void SyModuleFltBiquadRBJ::reset() {
  SyModule::reset();
  kernel.reset();
}

void SyModuleFltBiquadRBJ::doCalc(uint32_t steps) { sykernel::computeFrame<kParameters>(*this, kernel, steps); }

void SyModuleFltBiquadRBJ::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "second-order filter of seven types; its cutoff and bandwidth are jittered a "
                "little at every sample",
     .flags = KRO_NOTES_JITTERS | KRO_NOTES_DRAWS_RANDOM,
     .picture = "response"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleFltBiquadRBJ, plexa::methodTable(), plexa::constantTable(), kNotes)
