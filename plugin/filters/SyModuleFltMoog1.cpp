#include "filters/SyModuleFltMoog1.h"

#include "graph/PortNotes.h"
#include "graph/SyKernelAdapter.h"

namespace {

constexpr KRO_Choice kTypeChoices[] = {
    {"lowpass", 0.0f}, {"highpass", 1.0f}, {"lowminushigh", 2.0f}, {nullptr, 0.0f}};

constexpr const char* kTypeRows[] = {
    "0 low-pass",
    "1 the input minus the low-pass (a high-pass)",
    "2 twice the low-pass minus the input",
    nullptr};

// The cutoff's -3 dB point in Hz at 48 kHz against its value, at q 0 and averaged over the jitter
// (tests/cli/port_tables.py works them out from the ladder's stages); it scales with the mix
// rate, and 1 leaves the band open. With resonance the peak rises near the ladder's pole
// frequency, about twice as high.
constexpr double kFreqPoints[] = {
    0.0, 0.0,       0.0005, 6.0,     0.005, 54.2,    0.01, 109.0,    0.02, 220.7,
    0.05, 572.7,    0.1, 1221.0,     0.15, 1955.7,   0.2, 2788.5,    0.3, 4793.6,
    0.4, 7300.8,    0.5, 10274.7,    0.6, 13501.5,   0.7, 16621.8,   0.8, 19305.4,
    0.9, 21391.9,   1.0, 24000.0,
};

constexpr const char* kFreqRows[] = {
    "value  -3 dB at 48 kHz (q 0, averaged over the jitter)",
    "0.01       109 Hz",
    "0.02       221 Hz",
    "0.05       573 Hz",
    "0.1       1221 Hz",
    "0.2       2788 Hz",
    "0.3       4794 Hz",
    "0.5      10275 Hz",
    "0.7      16622 Hz",
    "1      open (no filtering)",
    nullptr};

// name     mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"type", SYPORT_MODE_BE, 0.0f, 2.0f, 0.0f,
     {.meaning = "the output, truncated to a whole number 0 .. 2",
      .unit = "choice",
      .choices = kTypeChoices,
      .rows = kTypeRows,
      .outside = syClamped(0.0, 2.0, "truncated to a whole number")}},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "cutoff as a fraction of the band (it scales with the mix rate), lowered by up to "
                 "20 % by the jitter; in Hz, the -3 dB point against the pass band at q 0, averaged "
                 "over the jitter (a resonance peak sits about twice as high)",
      .unit = "0 .. 1",
      .rows = kFreqRows,
      .formula = syTable("Hz", 48000.0, kFreqPoints),
      .outside = syClamped(0.0005, 1.0, "after the jitter")}},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {.meaning = "resonance, 0 none to 1 strong; at low cutoffs a gain of up to 2.15 makes up for it", .unit = "0 .. 1",
      .outside = syClamped(0.0, 1.0, "after the jitter")}},
};

// name  mode
constexpr OutputSpec kOutputs[] = {
    {"smp", SYPORT_MODE_SE, kSignalOut},
};

// The kernel's settings, from these inputs in this order (after the mix rate).
constexpr SyParameter<FltMoog1Kernel> kParameters[] = {
    {SyModuleFltMoog1::kType, &FltMoog1Kernel::setType},
    {SyModuleFltMoog1::kFreq, &FltMoog1Kernel::setFreq},
    {SyModuleFltMoog1::kQ, &FltMoog1Kernel::setQ},
};

}  // namespace

void SyModuleFltMoog1::init() {
  SyModule::init();
  randomDrawsPerFrame = 2;  // the cutoff's jitter, then the resonance's
  sideBySide = &kSideBySide;
  static_assert(syPortsAre(kInputs, {{kSmp, "smp"}, {kType, "type"}, {kFreq, "freq"}, {kQ, "q"}}));
  declareInputs(kInputs, kSyReadsAsPrepared);
  declareOutputs(kOutputs);
}

void SyModuleFltMoog1::reset() {
  SyModule::reset();
  kernel.reset();
}

void SyModuleFltMoog1::doCalc(uint32_t steps) { sykernel::computeFrame<kParameters>(*this, kernel, steps); }

void SyModuleFltMoog1::doCalcBlock(uint32_t numFrames) {
  sykernel::computeBlock<kParameters>(*this, kernel, numFrames);
}

// The order counts: the test comes first, the loop over the group second.
const SideBySide SyModuleFltMoog1::kSideBySide = {readyBesideOthers, runBesideOthers};

bool SyModuleFltMoog1::readyBesideOthers(SyModule* m) {
  // The direct block path of doCalcBlock, for one or two channels.
  const uint32_t nc = m->inputs[kSmp]->numChannels;
  return (nc == 1 || nc == 2) && sykernel::linedUp<kParameters>(*m);
}

void SyModuleFltMoog1::runBesideOthers(SyModule* const* group, uint32_t count,
                                       uint32_t numFrames) {
  // Mono and stereo ladders in two loops.
  FltMoog1Kernel::Lane lanes[2][SideBySide::kMaxGroup];
  uint32_t counts[2] = {0, 0};
  for (uint32_t i = 0; i < count && i < SideBySide::kMaxGroup; ++i) {
    auto* m = static_cast<SyModuleFltMoog1*>(group[i]);
    sySetParameters<kParameters>(*m, m->kernel, true);
    const SyInput* smp = m->inputs[kSmp];
    SyOutput* out = m->outputs[0];
    const uint32_t c = smp->numChannels - 1;
    lanes[c][counts[c]++] = {&m->kernel, smp->buffer,           out->buffer,
                             syScale(out), &m->plan.randState, m->plan.randJumpMul,
                             m->plan.randJumpAdd};
  }
  for (uint32_t c = 0; c < 2; ++c)
    FltMoog1Kernel::processBlocks(lanes[c], counts[c], numFrames, c + 1);
  for (uint32_t i = 0; i < count && i < SideBySide::kMaxGroup; ++i) syLeaveLastFrame(*group[i], numFrames);
}

constexpr KRO_ClassNotes kNotes = syClassNotes(
    {.summary = "four-pole ladder low-pass with resonance and a soft clip; cutoff and resonance "
                "jittered a little at every sample",
     .flags = KRO_NOTES_JITTERS | KRO_NOTES_DRAWS_RANDOM,
     .picture = "response"},
    kInputs, kOutputs);

PLEXA_CLASS_INFO(SyModuleFltMoog1, plexa::methodTable(), plexa::constantTable(), kNotes)
