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

// The cutoff's -3 dB point in Hz at 48 kHz against its value (tests/cli/port_tables.py works them
// out from the ladder's stages); it scales with the mix rate, and 1 leaves the band open.
constexpr double kFreqPoints[] = {
    0.0, 0.0,       0.0005, 6.0,     0.005, 60.2,    0.01, 121.3,    0.02, 245.9,
    0.05, 640.9,    0.1, 1376.8,     0.15, 2223.2,   0.2, 3196.4,    0.3, 5583.8,
    0.4, 8602.1,    0.5, 12113.4,    0.6, 15700.7,   0.7, 18861.3,   0.8, 21303.1,
    0.9, 22989.6,   1.0, 24000.0,
};

constexpr const char* kFreqRows[] = {
    "value   -3 dB at 48 kHz (jitter's low end)",
    "0.01     121 Hz    (97)",
    "0.02     246 Hz   (196)",
    "0.05     641 Hz   (506)",
    "0.1     1377 Hz  (1070)",
    "0.2     3196 Hz  (2407)",
    "0.3     5584 Hz  (4077)",
    "0.5    12113 Hz  (8602)",
    "0.7    18861 Hz (14291)",
    "1      open (no filtering)",
    nullptr};

// name     mode            min    max    reset
constexpr PortSpec kInputs[] = {
    {"smp", SYPORT_MODE_SE, -1.0f, 1.0f, 0.0f, kSignalIn},
    {"type", SYPORT_MODE_BE, 0.0f, 2.0f, 0.0f,
     {.meaning = "the output, truncated to a whole number 0 .. 2",
      .unit = "choice",
      .choices = kTypeChoices,
      .rows = kTypeRows}},
    {"freq", SYPORT_MODE_BE, 0.0f, 1.0f, 1.0f,
     {.meaning = "cutoff as a fraction of the band (it scales with the mix rate), lowered by up to "
                 "20 % by the jitter",
      .unit = "0 .. 1",
      .rows = kFreqRows,
      .formula = syTable("Hz", 48000.0, kFreqPoints)}},
    {"q", SYPORT_MODE_BE, 0.0f, 1.0f, 0.0f,
     {"resonance, 0 none to 1 strong; at low cutoffs a gain of up to 2.15 makes up for it", "0 .. 1"}},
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
