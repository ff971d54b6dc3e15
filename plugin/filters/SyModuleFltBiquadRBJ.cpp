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

// The low-pass's -3 dB point in Hz at 48 kHz against its value, with q at 0 and averaged over
// the jitter (tests/cli/port_tables.py works them out from the filter's equations); it scales
// with the mix rate. A wide band at q 0 puts it well below value x rate / 4, and it tops out
// near 1600 Hz at 48 kHz: a higher q narrows the band and raises it.
constexpr double kFreqPoints[] = {
    0.0, 1.5,        0.0005, 1.5,     0.001, 2.8,     0.002, 5.6,     0.005, 14.0,
    0.01, 28.0,      0.02, 55.9,      0.05, 139.7,    0.1, 278.3,     0.15, 414.8,
    0.2, 548.3,      0.3, 802.1,      0.4, 1032.4,    0.5, 1232.0,    0.6, 1394.5,
    0.7, 1514.0,     0.8, 1584.9,     0.9, 1602.2,    1.0, 1561.7,
};

constexpr const char* kFreqRows[] = {
    "value  low-pass -3 dB at 48 kHz (q 0, averaged over the jitter)",
    "0.001        3 Hz",
    "0.01        28 Hz",
    "0.05       140 Hz",
    "0.1        278 Hz",
    "0.2        548 Hz",
    "0.3        802 Hz",
    "0.5       1232 Hz",
    "1         1562 Hz",
    nullptr};

// name       mode            min    max     reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"type", SYPORT_MODE_BE, 0.0f, 6.0f, 0.0f,
     {.meaning = "the response, truncated to a whole number 0 .. 6",
      .unit = "choice",
      .choices = kTypeChoices,
      .rows = kTypeRows,
      .outside = syClamped(0.0, 6.0, "truncated to a whole number")}},
    {"dbgain", SYPORT_MODE_BE, 0.0f, 100.0f, 2.0f,
     {.meaning = "gain of the peaking and shelving types; no effect on types 0 .. 3", .unit = "dB",
      .outside = syAccepted()}},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "cutoff or centre frequency: the design frequency is value x mix rate / 4 (at "
                 "least 0.0005 of it), lowered by up to 15 % by the jitter; in Hz, a setting means "
                 "the low-pass's -3 dB point against its pass band at q 0, averaged over the jitter",
      .unit = "0 .. 1",
      .rows = kFreqRows,
      .formula = syTable("Hz", 48000.0, kFreqPoints),
      .outside = syClamped(0.0005, 1.0, "after the jitter")}},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {.meaning = "resonance: bandwidth (1 - q) x 4 + 0.3 octaves, 4.3 at 0 (widest) to 0.3 at 1", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0, "after the jitter")}},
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
